// The three listings of the built menutool, file by file: what each writes
// to standard output and the exit status.
#include "tests/menutool/menutool_fixture.h"

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

const std::string M = "\xB3"; // opens every program line and menu entry
// Relative to tmp, for writing the files; the two values below name files in the same directory
// the way the program is given them, so all three must change together.
const std::string class_dir = "sys/CLASSES/T1/KVX001/";
const std::string menu_value = "SYS:CLASSES\\T1\\KVX001\\S.MNU";
const std::string users_value = "SYS:CLASSES\\T1\\KVX001\\KVX001.USE";

// Pads but does not cut: text longer than width comes back whole, and the test keeps the width
// from wrapping round below zero. Callers cut long text themselves, as with substr(0, 38).
std::string filled(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 0, ' ');
}
// An id is cut to 8 characters, so its column of 9 leaves at least one blank before DESC:.
std::string program_line(const std::string& id, const std::string& desc) {
    return "ID: " + filled(id, 9) + "DESC: " + filled(desc, 38) + "\r\n";
}
std::string typed_line(const std::string& id, const std::string& desc, char type) {
    return "ID: " + filled(id, 9) + "DESC: " + filled(desc, 38) + " TYPE: " + type + "\r\n";
}
// A description of 38 characters still leaves one blank before PATH:, while a path may fill its 28
// columns up to the CR LF.
std::string entry_line(const std::string& desc, const std::string& path) {
    return "DESC:" + filled(desc, 39) + "PATH:" + filled(path, 28) + "\r\n";
}

// A 70-byte record: name at 0, user id at 26, text field at 37.
std::string record(const std::string& name, const std::string& id, const std::string& text) {
    // The NUL fill ends short values: Guest stops at byte 5, while blanks that pad a name are part
    // of it. Each replace overwrites in place, so the record stays 70 bytes as long as the text
    // field has at most 33.
    std::string r(70, '\0');
    r.replace(0, name.size(), name);
    r.replace(26, id.size(), id);
    r.replace(37, text.size(), text);
    return r;
}

struct file_row {
    const char* what;
    std::string content;
    std::vector<std::string> args;
    std::string out;
    int status;
};

// Runs the built program once for each table row: check writes the row's content to the file that
// the arguments lead to, then compares standard output and exit status and expects nothing on
// standard error. Other files a test needs, and the user name, must be set up before its loop.
class MenutoolListings : public menutool_test {
  protected:
    void check(const file_row& r, const std::string& rel) {
        SCOPED_TRACE(r.what);
        tmp.write(rel, r.content);
        const auto result = run(r.args);
        EXPECT_EQ(result.out, r.out);
        EXPECT_EQ(result.status, r.status);
        EXPECT_EQ(result.err, "");
    }
};

TEST_F(MenutoolListings, ProgramListing) {
    const std::string P = "/P=" + menu_value;
    // With the mark and the "!" in front these make pieces of 255 and 45 bytes. The second piece
    // starts like a program line of its own, so the one long line is listed as two programs.
    const std::string a253(253, 'a'), b43(43, 'b');
    // Text before a bare CR is lost with what follows it: B is not listed, yet the status stays 0.
    // The end-of-file mark forms a line of its own, which is no program line and so writes
    // nothing. The literals after \x8E are split because the digit 1 would otherwise be read as
    // part of the escape.
    const file_row rows[] = {
        {"empty file", "", {P}, "", 0},
        {"every line, the last one ending in CR LF too",
         M + "!Word Processing^%V%G^:WP51\r\n; a comment\r\n\r\n" + M + "#Paint^x^:PAINT\r\n",
         {P},
         program_line("WP51", "Word Processing") + program_line("PAINT", "Paint"),
         0},
        {"last line without CR LF",
         M + "!A^:ID1\r\n" + M + "!B^:ID2",
         {P},
         program_line("ID1", "A") + program_line("ID2", "B"),
         0},
        {"end-of-file mark after the last CR LF",
         M + "!A^:ID1\r\n" + M + "!B^:ID2\r\n\x1A",
         {P},
         program_line("ID1", "A") + program_line("ID2", "B"),
         0},
        {"eight-character id, blank id, 38-character description",
         M + "!Eight^x^:ABCDEFGH\r\n" + M + "!Blank^\r\n" + M + "!" + std::string(38, 'd') +
             "^:DE\r\n",
         {P},
         program_line("ABCDEFGH", "Eight") + program_line("", "Blank") +
             program_line("DE", std::string(38, 'd')),
         0},
        {"300-byte line as 255 + 45",
         M + "!" + a253 + M + "!" + b43 + "\r\n" + M + "!Next^:N1\r\n",
         {P},
         program_line("", a253.substr(0, 38)) + program_line("", b43.substr(0, 38)) +
             program_line("N1", "Next"),
         0},
        {"bare CR ends the listing with 0",
         M + "!A^:A1\r\n" + M + "!B\r" + M + "!C^:C1\r\n",
         {P},
         program_line("A1", "A"),
         0},
        {"high-bit bytes as they stand",
         M + "!\xE9l\xE8ves^:\x8E"
             "1\r\n",
         {P},
         program_line("\x8E"
                      "1",
                      "\xE9l\xE8ves"),
         0},
    };
    for (const auto& r : rows)
        check(r, class_dir + "S.MNU");
}

TEST_F(MenutoolListings, TypedProgramListing) {
    const std::string B = "/B=" + menu_value;
    // The Word line holds none of the three words that give a type, so it is left out here
    // although the plain listing takes such lines. In the last row both arguments name the same
    // file, but it is listed once, and the id is blank because the line names no .BKM file.
    const file_row rows[] = {
        {"empty file", "", {B}, "", 0},
        {"type codes",
         M + "#Games KERNEL VELMOX^:G1\r\n" + M + "!Maths kernel^ P:VELMOX.BKM\r\n" + M +
             "!Physics^run p:qx70demo.bkm\r\n" + M + "!Chem^ P:KRCHEM.bkm kernel\r\n" + M +
             "!Word^%V%G^:WP51\r\n" + M + "#Last^:L1\r\n",
         {B},
         typed_line("G1", "Games KERNEL VELMOX", 'N') + typed_line("VELMOX", "Maths kernel", '1') +
             typed_line("QX70DEMO", "Physics", '2') + typed_line("KRCHEM", "Chem", 'O') +
             typed_line("L1", "Last", 'N'),
         0},
        {"a later /P= keeps the typed form",
         M + "!K^kernel\r\n",
         {B, "/P=" + menu_value},
         typed_line("", "K", 'O'),
         0},
    };
    for (const auto& r : rows)
        check(r, class_dir + "S.MNU");
}

TEST_F(MenutoolListings, TeacherMenuListing) {
    // The user name picks the menu file: smith is put in upper case and filled with underscores to
    // eight characters, which gives SMITH___.__#.
    env.set("NW_USER", "smith");
    const file_row rows[] = {
        {"empty file", "", {"/C"}, "", 0},
        {"entries, the last one ending in CR LF too",
         M + ":Word^F:\\APPS\\WP.EXE^\r\nnot an entry\r\n" + M + "!program line^:X\r\n" + M + ":" +
             std::string(38, 'd') + "^:" + std::string(30, 'p') + "^\r\n" + M +
             ":Ratio 1:2^F:X^\r\n",
         {"/C"},
         entry_line("Word", "\\APPS\\WP.EXE") +
             entry_line(std::string(38, 'd'), std::string(28, 'p')) + entry_line("Ratio 1:2", "2"),
         0},
        {"last entry without CR LF, /P= not looked at",
         M + ":A^:X^\r\n" + M + ":B^:Y",
         {"/c", "/P=" + menu_value},
         entry_line("A", "X") + entry_line("B", "Y"),
         0},
        {"bare CR",
         M + ":A^:X^\r\n" + M + ":B^:Y\r" + M + ":C^:Z\r\n",
         {"/Cmenu"},
         entry_line("A", "X"),
         0},
    };
    // Gives the /P= in the third row a program it could list, so its absence from the output shows
    // that /C alone decided.
    tmp.write(class_dir + "S.MNU", M + "!Not listed^:NO\r\n");
    for (const auto& r : rows)
        check(r, "sys/TEACHERS/MENUS/SMITH___.__#");
}

TEST_F(MenutoolListings, StudentListing) {
    const std::string S = "/S=" + users_value, G = "/G=" + users_value;
    const std::string anna = "Smith, Anna" + std::string(14, ' ');
    // Covers the three cases at once: a user with another text field, a record skipped for the
    // end-of-file mark at its start, and a generic user whose text field begins with \generics in
    // lower case.
    const std::string three = record(anna, "ASMITH    ", "\\STUDENTS") +
                              record("\x1A"
                                     "Gone",
                                     "GONE", "") +
                              record("Guest", "G1", "\\generics\\R12");
    // Name and id fill their 25 and 10 bytes, with a single NUL left after each.
    const std::string full = record(std::string(25, 'A'), "LONGID7890", "\\GENERICS");
    // A student listing alone ends with status 1 even when it wrote its lines; with /P= added, the
    // status is that of the program listing. The order of arguments does not matter, as students
    // come first in either case. Cut to 40 bytes, the last record keeps only 3 bytes of its text
    // field, too few to match \GENERICS.
    const file_row rows[] = {
        {"0-byte file", "", {S}, "", 1},
        {"all students, end-of-file mark skipped",
         three,
         {S},
         "NAME:" + anna + " USERID:ASMITH     \r\nNAME:Guest USERID:G1 \r\n",
         1},
        {"generic users only", three, {G}, "NAME:Guest USERID:G1 \r\n", 1},
        {"short last record ends in its user id",
         full + record("Bo", "XY", "").substr(0, 28),
         {S},
         "NAME:" + std::string(25, 'A') + " USERID:LONGID7890 \r\nNAME:Bo USERID:XY \r\n",
         1},
        {"short last record ends in its name",
         full + "Tail Name!",
         {S},
         "NAME:" + std::string(25, 'A') + " USERID:LONGID7890 \r\nNAME:Tail Name! USERID: \r\n",
         1},
        {"short last record is no generic user",
         full + record("Bo", "XY", "\\GENERICS").substr(0, 40),
         {G},
         "NAME:" + std::string(25, 'A') + " USERID:LONGID7890 \r\n",
         1},
        {"students first, then the programs with their status",
         three,
         {"/P=" + menu_value, G},
         "NAME:Guest USERID:G1 \r\n" + program_line("P1", "Prog"),
         0},
    };
    // Read by the last row only, the one that passes /P=.
    tmp.write(class_dir + "S.MNU", M + "!Prog^:P1\r\n");
    for (const auto& r : rows)
        check(r, class_dir + "KVX001.USE");
}

TEST_F(MenutoolListings, MenuFileSizes) {
    const std::string P = "/P=" + menu_value;
    // 13107 lines of 5 bytes are 65535 bytes; the last one ends in CR LF.
    std::string largest, listed;
    for (int i = 0; i < 13106; ++i)
        largest += M + "!x\r\n";
    largest += M + "!z\r\n";
    for (int i = 0; i < 13106; ++i)
        listed += program_line("", "x");
    listed += program_line("", "z");
    // The row of 65536 bytes adds a single end-of-file mark, which would list nothing, so only the
    // size can change the result.
    ASSERT_EQ(largest.size(), 65535u);

    // 10000 bytes make 39 pieces of 255 and one of 55. The later ones begin with a letter and are
    // not listed, and the first has no caret, so its description is its first 38 letters and its
    // id is blank.
    std::string long_line = M + "!";
    for (int i = 0; long_line.size() < 10000; ++i)
        long_line += static_cast<char>('a' + i % 26);
    // Only its first piece starts like a program line.
    const std::string long_listed = program_line("", long_line.substr(2, 38));

    const file_row rows[] = {
        {"65535 bytes", largest, {P}, listed, 0},
        {"65536 bytes are refused before anything is written", largest + "\x1A", {P}, "", 1},
        {"a line of 10000 bytes",
         long_line + "\r\n" + M + "!after^:AF\r\n",
         {P},
         long_listed + program_line("AF", "after"),
         0},
    };
    for (const auto& r : rows)
        check(r, class_dir + "S.MNU");
}

TEST_F(MenutoolListings, BinaryGarbageKeepsTheLineLayouts) {
    // Pieces drawn mostly from the bytes the formats give meaning to, so that
    // many lines look like program lines or entries, with a rare bare CR.
    using namespace std::string_literals;
    // The s suffix keeps the NUL as a string of one byte; as a plain literal it would be empty.
    const std::string pieces[] = {"\xB3",   "!", "#",  ":",    "^",    ".BKM", "VELMOX", "QX70",
                                  "KERNEL", " ", "P:", "\r\n", "\x1A", "\0"s,  "\xFF",   "ab"};
    // A fixed seed, and the remainder instead of a library distribution, give the same data on
    // every run and platform, so a failing round can be repeated.
    std::mt19937 random(20261222);
    env.set("NW_USER", "garbage");
    std::size_t lines[3] = {};
    for (int round = 0; round < 20; ++round) {
        std::string data;
        // The longest piece has 6 bytes, so data ends at 4005 bytes at most, far below the size
        // limit, and status 0 can be expected each time.
        while (data.size() < 4000)
            data += random() % 3000 == 0 ? "\r" : pieces[random() % std::size(pieces)];
        SCOPED_TRACE("round " + std::to_string(round));
        tmp.write(class_dir + "S.MNU", data);
        tmp.write("sys/TEACHERS/MENUS/GARBAGE_.__#", data);
        struct form {
            std::string arg;
            std::size_t length;
            std::string_view start;
            std::size_t mark_at;
            std::string_view mark;
        };
        // The marks follow from the column widths: DESC: at 4 + 9 = 13, TYPE: at 59 less the CR LF
        // = 57, PATH: at 5 + 39 = 44.
        const form forms[] = {
            {"/P=" + menu_value, 59, "ID: ", 13, "DESC: "},
            {"/B=" + menu_value, 67, "ID: ", 57, " TYPE: "},
            {"/C", 79, "DESC:", 44, "PATH:"},
        };
        for (std::size_t k = 0; k < std::size(forms); ++k) {
            const form& f = forms[k];
            SCOPED_TRACE(f.arg);
            const auto result = run({f.arg});
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(result.err, "");
            // Must hold before the loop below, which steps by whole lines and would otherwise cut
            // a short piece at the end.
            ASSERT_EQ(result.out.size() % f.length, 0u);
            lines[k] += result.out.size() / f.length;
            for (std::size_t at = 0; at < result.out.size(); at += f.length) {
                const std::string_view line = std::string_view(result.out).substr(at, f.length);
                ASSERT_TRUE(line.starts_with(f.start) && line.ends_with("\r\n")) << at;
                ASSERT_EQ(line.substr(f.mark_at, f.mark.size()), f.mark) << at;
            }
        }
    }
    // Empty output passes all the checks above, so each form must have listed something over the
    // twenty rounds.
    for (const std::size_t count : lines)
        EXPECT_GT(count, 0u);
}

} // namespace
