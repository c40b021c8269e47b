// Fields of class menu lines and teacher menu entries, and their output lines.
#include "menutool/menu_fields.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A byte above 80h opens every program line and entry.
const std::string M = "\xB3";

// One line with the fields expected from it. Where taken is false, no entry is expected and the
// fields after it are not looked at. The plain table gives type as 0 and does not compare it.
struct program_row {
    std::string line;
    bool typed;
    bool taken;
    std::string id;
    std::string description;
    char type;
};

TEST(ProgramLineFields, PlainForm) {
    // The description runs from the third byte to the first caret, or to the end of the line, and
    // is cut to 38. The id hangs on the last caret: a colon must follow it, then at least two
    // characters, of which eight are kept. So ^:AB gives AB, ^:A gives a blank id, and ^:X^YZW
    // gives a blank id because Y follows the last caret. A line without an id is still taken.
    const program_row rows[] = {
        {M + "!Word Processing^%V%G^:WP51", false, true, "WP51", "Word Processing", 0},
        {M + "#Hash lines count too^x^:HASH", false, true, "HASH", "Hash lines count too", 0},
        {M + "!Eight^x^:ABCDEFGH", false, true, "ABCDEFGH", "Eight", 0},
        {M + "!Ten is cut^x^:ABCDEFGHIJ", false, true, "ABCDEFGH", "Ten is cut", 0},
        {M + "!Two after marker^:AB", false, true, "AB", "Two after marker", 0},
        {M + "!Last caret among the last three^:A", false, true, "",
         "Last caret among the last three", 0},
        {M + "!Nothing after the caret^", false, true, "", "Nothing after the caret", 0},
        {M + "!Last caret without colon^:X^YZW", false, true, "", "Last caret without colon", 0},
        {M + "!No caret at all", false, true, "", "No caret at all", 0},
        {M + "!^:ID1", false, true, "ID1", "", 0},
        {M + "!", false, true, "", "", 0},
        {M + "!" + std::string(40, 'd') + "^:X1", false, true, "X1", std::string(38, 'd'), 0},
        {M + "!\xE9l\xE8ve^:\xC9T1", false, true, "\xC9T1", "\xE9l\xE8ve", 0},
        {"\x80!Mark not above 80h^:X", false, false, "", "", 0},
        {"A!Plain first byte^:X", false, false, "", "", 0},
        {M + ":Teacher entry^:X", false, false, "", "", 0},
        {M, false, false, "", "", 0},
        {"", false, false, "", "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const auto entry = program_line_fields(r.line, r.typed);
        ASSERT_EQ(entry.has_value(), r.taken);
        // A row that expects no entry has passed by now, and there is nothing to read the fields
        // from.
        if (!entry) continue;
        EXPECT_EQ(entry->id, r.id);
        EXPECT_EQ(entry->description, r.description);
    }
}

TEST(ProgramLineFields, TypedForm) {
    // A "#" line is type N whatever words it holds. A "!" line is searched in any case and as a
    // whole, file name and description included: VELMOX gives 1 and goes before QX70, which gives
    // 2 and goes before KERNEL, which gives O; with none of them the line is not taken. Its id is
    // the name in front of .BKM, in upper case and cut to eight, reaching back to a blank or
    // colon. With neither in the way it reaches back to the "!", so Kernel^.BKM gives KERNEL^.
    const program_row rows[] = {
        {M + "#Games^KERNEL VELMOX P:VELMOX.BKM^:G1", true, true, "G1", "Games", 'N'},
        {M + "#No colon anywhere", true, true, "", "No colon anywhere", 'N'},
        {M + "#Colon last:", true, true, "", "Colon last:", 'N'},
        {M + "#Long^:ABCDEFGHIJ", true, true, "ABCDEFGH", "Long", 'N'},
        {M + "!Maths^kernel P:VELMOX.BKM", true, true, "VELMOX", "Maths", '1'},
        {M + "!Both^qx70 velmox", true, true, "", "Both", '1'},
        {M + "!Physics^run p:qx70demo.bkm now", true, true, "QX70DEMO", "Physics", '2'},
        {M + "!Physics^QX70 and kernel a:b.bkm", true, true, "B", "Physics", '2'},
        {M + "!Kernel^ P:ker.Bkm", true, true, "KER", "Kernel", 'O'},
        {M + "!Kernel only^no file named", true, true, "", "Kernel only", 'O'},
        {M + "!Kernel^ P:ABCDEFGHIJK.BKM", true, true, "ABCDEFGH", "Kernel", 'O'},
        {M + "!Kernel^short P:.BKM", true, true, "", "Kernel", 'O'},
        {M + "!Kernel^run .BKM", true, true, "", "Kernel", 'O'},
        {M + "!Kernel^.BKM", true, true, "KERNEL^", "Kernel", 'O'},
        {M + "!VELMOX.BKM", true, true, "VELMOX", "VELMOX.BKM", '1'},
        {M + "!Other^P:X.BKM^:OTHER", true, false, "", "", 0},
        {"A#Not a program line", true, false, "", "", 0},
        {"A!KERNEL", true, false, "", "", 0},
        {M + ":KERNEL entry", true, false, "", "", 0},
        {"#", true, false, "", "", 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const auto entry = program_line_fields(r.line, r.typed);
        ASSERT_EQ(entry.has_value(), r.taken);
        if (!entry) continue;
        EXPECT_EQ(entry->id, r.id);
        EXPECT_EQ(entry->description, r.description);
        EXPECT_EQ(entry->type, r.type);
    }
}

TEST(TeacherEntryFields, DescriptionAndPath) {
    struct row {
        std::string line;
        bool taken;
        std::string description;
        std::string path;
    };
    // The path starts after the first colon that follows the opening one, even if that colon lies
    // in the description, and ends at the next caret or the end of the line. F:\APPS\WP.EXE
    // therefore loses its drive, and "Ratio 1:2^F:X^" gives the path 2, while the description
    // still runs to the first caret. Without a second colon the path is blank, and it is cut to
    // 28.
    const row rows[] = {
        {M + ":Word^F:\\APPS\\WP.EXE^rest", true, "Word", "\\APPS\\WP.EXE"},
        {M + ":Ratio 1:2^F:X^", true, "Ratio 1:2", "2"},
        {M + ":No colon^nothing", true, "No colon", ""},
        {M + ":Colon then caret:^", true, "Colon then caret:", ""},
        {M + ":D^:LONGPATH", true, "D", "LONGPATH"},
        {M + ":D^:" + std::string(30, 'p') + "^", true, "D", std::string(28, 'p')},
        {M + ":" + std::string(38, 'd') + "^:P", true, std::string(38, 'd'), "P"},
        {M + ":^:P^", true, "", "P"},
        {M + ":", true, "", ""},
        {M + "!Program line^:X", false, "", ""},
        {"\x80:Mark not above 80h^:X", false, "", ""},
        {" :Blank first^:X", false, "", ""},
        {M, false, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.line);
        const auto entry = teacher_entry_fields(r.line);
        ASSERT_EQ(entry.has_value(), r.taken);
        if (!entry) continue;
        EXPECT_EQ(entry->description, r.description);
        EXPECT_EQ(entry->path, r.path);
    }
}

TEST(OutputLines, FixedWidthLayouts) {
    const std::string d38(38, 'd');
    const std::string p28(28, 'p');
    struct row {
        const char* what;
        std::string line;
        std::string expected;
    };
    // The fields are handed over already within their limits, so these rows test padding and not
    // cutting. "Word" gets 34 blanks in a program line, for a column of 38, but 35 in a teacher
    // line, whose column is 39.
    const row rows[] = {
        {"program", program_output_line({"WP51", "Word", 0}, false),
         "ID: WP51     DESC: Word" + std::string(34, ' ') + "\r\n"},
        {"program, eight-character id and 38-character description",
         program_output_line({"ABCDEFGH", d38, 0}, false), "ID: ABCDEFGH DESC: " + d38 + "\r\n"},
        {"program, blank fields", program_output_line({"", "", 0}, false),
         "ID: " + std::string(9, ' ') + "DESC: " + std::string(38, ' ') + "\r\n"},
        {"typed", program_output_line({"VELMOX", d38, '1'}, true),
         "ID: VELMOX   DESC: " + d38 + " TYPE: 1\r\n"},
        {"teacher", teacher_output_line({"Word", "F:\\WP.EXE"}),
         "DESC:Word" + std::string(35, ' ') + "PATH:F:\\WP.EXE" + std::string(19, ' ') + "\r\n"},
        {"teacher, full fields", teacher_output_line({d38, p28}),
         "DESC:" + d38 + " PATH:" + p28 + "\r\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.line, r.expected);
    }
    // Blank fields keep their full columns, so the length of a line does not depend on its
    // content: 4 + 9 + 6 + 38 + 2 = 59, another 8 for the type makes 67, and 5 + 39 + 5 + 28 + 2 =
    // 79.
    EXPECT_EQ(program_output_line({"", "", 0}, false).size(), 59u);
    EXPECT_EQ(program_output_line({"", "", 'N'}, true).size(), 67u);
    EXPECT_EQ(teacher_output_line({"", ""}).size(), 79u);
}

} // namespace
