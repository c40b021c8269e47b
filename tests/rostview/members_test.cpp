/*
 * Checks how the members of a class are read: students from fixed-width user records, programs
 * from marked lines of a menu file. Two tests hand single records and lines to the parsers. The
 * others build a class tree, call load_classes first so that the entry number given to
 * load_students and load_programs stands for a class, and then look at the shared members tables.
 * Files that are devices or FIFOs and a failing file server are covered too, with death test
 * children where the program is expected to end.
 */
#include "tests/rostview/class_tree.h"

#include "platform/machine/keys.h"
#include "tests/rostview/box_reader.h"
#include "tests/support/fault_fs.h"

#include <gmock/gmock.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>

namespace {

using rostview_testing::class_tree;
using rostview_testing::student_record;

TEST(StudentFromRecord, TakesNameAndIdFieldsUnchangedAndPadsShortRecords) {
    struct record_case {
        std::string record;
        std::string name;
        std::string id;
    };
    // The name takes the first 25 characters, one character is skipped, and the id takes the next
    // 10. Thirty x's therefore give a full name and an id of four x's padded with six blanks. A
    // zero byte ends the name without padding, so "Ann" stays three characters long; the explicit
    // length 9 is needed to get that byte into the string.
    const std::vector<record_case> cases = {
        {student_record("Smith, Anna", "ASMITH"), "Smith, Anna" + std::string(14, ' '),
         "ASMITH    "},
        {student_record(std::string(25, 'N'), std::string(10, 'I'), "\n"), std::string(25, 'N'),
         std::string(10, 'I')},
        {"Short", "Short" + std::string(20, ' '), std::string(10, ' ')},
        {std::string(30, 'x'), std::string(25, 'x'), "xxxx      "},
        {std::string("Ann\0Smith", 9), "Ann", std::string(10, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.record + "'");
        const auto fields = student_from_record(c.record);
        EXPECT_EQ(fields.name, c.name);
        EXPECT_EQ(fields.id, c.id);
        EXPECT_EQ(fields.line, c.name + "(" + c.id + ")");
    }
}

TEST(ProgramFromLine, TakesTitleAndIdOfLinesMarkedInTheSecondCharacter) {
    struct line_case {
        std::string line;
        std::optional<program_fields> expected;
    };
    // A line counts when its second character is ! or #, whatever the first one is. The title runs
    // to the first caret or the line end and is cut at 99 characters. The id follows %V%G^: in
    // either case, somewhere after the title's caret; it stops at a blank or a dash, so AB-12
    // gives AB, and holds at most 8 characters. In "No caret %V%G^:ID" the only caret already ends
    // the title, so no id is found.
    const std::vector<line_case> cases = {
        {" !Word Processing^...^%V%G^:WP51    \n", program_fields{"Word Processing", "WP51"}},
        {"#!X^...\n", program_fields{"X", ""}},
        {" #Math^%v%g^:alg1\n", program_fields{"Math", "alg1"}},
        {" !Lab^^%V%G^:AB-12\n", program_fields{"Lab", "AB"}},
        {" !Long^^%V%G^:ABCDEFGHIJ\n", program_fields{"Long", "ABCDEFGH"}},
        {" !Tail^^%V%G^:", program_fields{"Tail", ""}},
        {" !No caret at all\n", program_fields{"No caret at all", ""}},
        {" !No caret %V%G^:ID\n", program_fields{"No caret %V%G", ""}},
        {" !^%V%G^:ID7\n", program_fields{"", "ID7"}},
        {" !", program_fields{"", ""}},
        {" !" + std::string(120, 't') + "^", program_fields{std::string(99, 't'), ""}},
        {"!!Bang^\n", program_fields{"Bang", ""}},
        {"; !comment\n", std::nullopt},
        {"\n", std::nullopt},
        {"!\n", std::nullopt},
        {"", std::nullopt},
        {"Menu header ! line\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.line + "'");
        const auto fields = program_from_line(c.line);
        ASSERT_EQ(fields.has_value(), c.expected.has_value());
        // Both sides agree at this point, so an expected value exists whenever fields does.
        if (!fields) continue;
        EXPECT_EQ(fields->title, c.expected->title);
        EXPECT_EQ(fields->id, c.expected->id);
    }
}

class LoadMembers : public class_tree {
  protected:
    // One class KVX1 of teacher T1 in the catalogue, its files as given.
    void make_class(const std::optional<std::string>& users,
                    const std::optional<std::string>& menu) {
        write("Classes/T1/Kvx1/kvx1.itm", "1^Class one^\r\n");
        // No value leaves the file out, while an empty string writes a file of 0 bytes; the tests
        // treat these as two separate cases.
        if (users) write("Classes/T1/Kvx1/KVX1.USE", *users);
        if (menu) write("Classes/T1/Kvx1/s.mnu", *menu);
        // With exactly one class in the catalogue, entry 0 is the only valid one for the load
        // calls.
        ASSERT_EQ(load_classes("T1"), 1);
    }
};

TEST_F(LoadMembers, ThreeRecordsWithCrLfGiveThreeStudentsSortedByLine) {
    // The lower-case j of "jones" would sort after S by character value, so its first place among
    // the lines shows that case is ignored. The two students of the same name are told apart by
    // their ids.
    make_class(student_record("Smith, Anna", "ASMITH") + student_record("jones, Bob", "BJONES") +
                   student_record("Smith, Anna", "AARON"),
               std::nullopt);
    load_students("T1", 0);
    ASSERT_EQ(members.student_count, 3);
    const std::string anna = "Smith, Anna" + std::string(14, ' ');
    const std::string bob = "jones, Bob" + std::string(15, ' ');
    // Names and ids stay in file order.
    EXPECT_EQ(members.student_names[0], anna);
    EXPECT_EQ(members.student_ids[0], "ASMITH    ");
    EXPECT_EQ(members.student_names[1], bob);
    EXPECT_EQ(members.student_ids[1], "BJONES    ");
    EXPECT_EQ(members.student_ids[2], "AARON     ");
    // Lines by name first, then id; case does not matter.
    EXPECT_EQ(members.student_lines[0], bob + "(BJONES    )");
    EXPECT_EQ(members.student_lines[1], anna + "(AARON     )");
    EXPECT_EQ(members.student_lines[2], anna + "(ASMITH    )");
    EXPECT_TRUE(members.student_lines[3].empty());
}

TEST_F(LoadMembers, EmptyMissingAndShortUserFiles) {
    struct users_case {
        const char* what;
        std::optional<std::string> users;
        std::vector<std::string> lines;
    };
    const std::vector<users_case> cases = {
        {"0 bytes", std::string(), {}},
        {"missing", std::nullopt, {}},
        {"short last record",
         student_record("Long, Id", "LONGID1234") + "Zed",
         {"Long, Id" + std::string(17, ' ') + "(LONGID1234)",
          "Zed" + std::string(22, ' ') + "(" + std::string(10, ' ') + ")"}},
        {"Ctrl-Z ends the data",
         student_record("Ann", "ANN") + "\x1a" + student_record("Ghost", "GHOST"),
         {"Ann" + std::string(22, ' ') + "(ANN       )"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // make_class does not delete a user file it is given no value for, so the file of the pass
        // before has to be removed here. Otherwise the "missing" case would read the file of 0
        // bytes.
        release_classes();
        std::filesystem::remove(sys.path() / "Classes/T1/Kvx1/KVX1.USE");
        make_class(c.users, std::nullopt);
        // The members are not released between the passes. The last case expects one student after
        // a pass with two, so load_students has to replace the earlier contents.
        load_students("T1", 0);
        ASSERT_EQ(members.student_count, static_cast<int>(c.lines.size()));
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(members.student_lines[i], c.lines[i]);
    }
}

TEST_F(LoadMembers, KeepsTheFirstHundredStudents) {
    std::string users;
    // Counting from 1000 gives each name four digits, so the sorted lines keep the file order.
    // With plain numbers "Student 10" would sort before "Student 2", and entry 99 of the lines
    // would be another student.
    for (int i = 0; i < 105; ++i)
        users += student_record("Student " + std::to_string(1000 + i), "S" + std::to_string(i));
    make_class(users, std::nullopt);
    load_students("T1", 0);
    ASSERT_EQ(members.student_count, table_capacity);
    EXPECT_EQ(members.student_names[99].substr(0, 12), "Student 1099");
    EXPECT_EQ(members.student_lines[99].substr(0, 12), "Student 1099");
}

TEST_F(LoadMembers, ProgramsInIdOrderWithTheirTitles) {
    // The heading, the comment and the blank line have no ! or # in second place and are passed
    // over, which leaves four programs out of seven lines.
    make_class(std::nullopt, "Class menu\r\n"
                             "; comment line\r\n"
                             "\r\n"
                             " !Word Processing^...^%V%G^:WP51    \r\n"
                             "#!X^...\r\n"
                             " #Spreadsheet^x^%v%g^:ab-12\r\n"
                             " !Atlas^^%V%G^:ZZTOP\r\n");
    load_programs("T1", 0);
    ASSERT_EQ(members.program_count, 4);
    // An empty id comes first and case does not count, so ab stands before WP51. Unlike the
    // student lines, each title moves together with its id.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"", "X"}, {"ab", "Spreadsheet"}, {"WP51", "Word Processing"}, {"ZZTOP", "Atlas"}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(members.program_ids[i], expected[i].first);
        EXPECT_EQ(members.program_names[i], expected[i].second);
    }
}

TEST_F(LoadMembers, LongMenuLinesAreReadInPiecesOf255) {
    // The piece after the first 255 characters begins " !Second", a
    // program line of its own.
    std::string first = " !First^%V%G^:ONE" + std::string(255 - 17, '.');
    // The start " !First^%V%G^:ONE" has 17 characters, so 238 dots fill the piece to 255; the
    // first dot also ends the id ONE. A piece of 256 would take the blank before "!Second" with
    // it, leaving S in second place, and the second program would be lost.
    make_class(std::nullopt, first + " !Second^%V%G^:TWO\r\n");
    load_programs("T1", 0);
    ASSERT_EQ(members.program_count, 2);
    EXPECT_EQ(members.program_ids[0], "ONE");
    EXPECT_EQ(members.program_names[0], "First");
    EXPECT_EQ(members.program_ids[1], "TWO");
    EXPECT_EQ(members.program_names[1], "Second");
}

TEST_F(LoadMembers, KeepsTheFirstHundredPrograms) {
    std::string menu;
    for (int i = 0; i < 105; ++i)
        menu += " !Program " + std::to_string(i) + "^^%V%G^:P" + std::to_string(1000 + i) + "\r\n";
    make_class(std::nullopt, menu);
    load_programs("T1", 0);
    ASSERT_EQ(members.program_count, table_capacity);
    EXPECT_EQ(members.program_ids[0], "P1000");
    EXPECT_EQ(members.program_ids[99], "P1099");
    EXPECT_EQ(members.program_names[99], "Program 99");
}

TEST_F(LoadMembers, ReleaseEmptiesAllFiveTables) {
    make_class(student_record("Ann", "ANN"), " !A^^%V%G^:A\r\n");
    load_students("T1", 0);
    load_programs("T1", 0);
    ASSERT_EQ(members.student_count, 1);
    ASSERT_EQ(members.program_count, 1);
    release_members();
    EXPECT_EQ(members.student_count, 0);
    EXPECT_EQ(members.program_count, 0);
    // One student and one program were loaded, so entry 0 was in use in each table, and finding it
    // empty shows that the texts went as well as the counts.
    for (const auto* table : {&members.student_names, &members.student_ids, &members.student_lines,
                              &members.program_names, &members.program_ids})
        EXPECT_TRUE((*table)[0].empty());
}

TEST_F(LoadMembers, MissingMenuFileShowsNotFoundAndGivesNoPrograms) {
    make_class(student_record("Ann", "ANN"), std::nullopt);
    std::vector<std::string> boxes;
    const auto answers = answer_each_wait('m', [&] {
        const auto box = rostview_testing::find_box(0x4F);
        boxes.push_back(box ? rostview_testing::box_text(*box) : "no error box");
    });
    load_students("T1", 0);
    // Checked between the two loads, so that the one box found later can only come from the menu
    // file.
    EXPECT_TRUE(boxes.empty());
    load_programs("T1", 0);
    // The failed program load leaves the students read before it in place.
    EXPECT_EQ(members.student_count, 1);
    EXPECT_EQ(members.program_count, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0],
              "The file,\nSYS:CLASSES\\T1\\Kvx1\\S.MNU,\nwas not found.\n\n[Esc]=Continue");
}

// In a death test child: each error box awaiting a key goes to standard
// error, then Enter is pressed.
void boxes_on_stderr() {
    // Called within the EXPECT_EXIT statement, so this key wait is set in the child. The child's
    // memory is lost to the parent, which is why the box goes to standard error.
    test_double_on_key_wait([] {
        const auto box = rostview_testing::find_box(0x4F);
        std::fprintf(stderr, "[error box]\n%s\n",
                     box ? rostview_testing::box_text(*box).c_str() : "none");
        test_double_push_key(key_enter);
    });
}

// A class's menu or user file that is no file (a link to an endless device
// or the terminal, a FIFO) is refused at once as a file that cannot be used,
// instead of being read for good: the menu file with the code-5 box and the
// end with 8, the user file as one that cannot be opened (no students).
TEST_F(LoadMembers, MenuOrUserFileThatIsADeviceOrFifoIsRefused) {
    struct row {
        const char* what;
        const char* file;
        const char* target; // nullptr: a FIFO
    };
    const std::filesystem::path dir = sys.path() / "Classes/T1/Kvx1";
    for (const row& r : {row{"menu file linked to /dev/zero", "s.mnu", "/dev/zero"},
                         row{"menu file linked to /dev/tty", "s.mnu", "/dev/tty"},
                         row{"menu file that is a FIFO", "s.mnu", nullptr},
                         row{"user file linked to /dev/zero", "KVX1.USE", "/dev/zero"},
                         row{"user file that is a FIFO", "KVX1.USE", nullptr}}) {
        SCOPED_TRACE(r.what);
        release_classes();
        release_members();
        write("Classes/T1/Kvx1/kvx1.itm", "1^Class one^\r\n");
        // An entry left under this name would make create_symlink fail. remove takes away the link
        // itself and never the device it points to.
        std::filesystem::remove(dir / r.file);
        if (r.target)
            std::filesystem::create_symlink(r.target, dir / r.file);
        else
            ASSERT_TRUE(sys.mkfifo(std::string("Classes/T1/Kvx1/") + r.file));
        ASSERT_EQ(load_classes("T1"), 1);
        // The menu file is read in a child because its error ends the program. The user file is
        // refused quietly, so it can be tested in this process.
        if (std::string(r.file) == "s.mnu") {
            EXPECT_EXIT(
                {
                    boxes_on_stderr();
                    load_programs("T1", 0);
                },
                ::testing::ExitedWithCode(8), "\\[error box\\]\nNo room in the");
        } else {
            bool box_shown = false;
            // A box that should not come is answered with Enter and noted, so the test fails
            // instead of waiting.
            const auto answers = answer_each_wait(key_enter, [&] { box_shown = true; });
            load_students("T1", 0);
            EXPECT_FALSE(box_shown);
            EXPECT_EQ(members.student_count, 0);
        }
        std::filesystem::remove(dir / r.file);
    }
}

// The class tree on a file server that is lost or fails while the menu file
// is opened: the file error box of the critical error, "Drive Not Ready."
// (which returns) where the server does not answer, the disk I/O error with
// its code (which ends with 8) where it answers with an error.
class LoadMembersOnAFailingServer : public class_tree {
  protected:
    // The order of these members matters: the faulty file system is built on the temporary
    // directory, and the variable needs the mount point. They are taken down in reverse, so the
    // variable is restored before the mount goes.
    testing_support::temp_dir server_tmp;
    testing_support::fault_fs fs{server_tmp};
    testing_support::scoped_env on_server{"NW_VOLUMES", "SYS=" + fs.mount()};
};

TEST_F(LoadMembersOnAFailingServer, TheMenuFilesBoxTellsTheServersError) {
    KVX_REQUIRE_FAULT_FS(fs);
    server_tmp.write("backing/Classes/T1/Kvx1/kvx1.itm", "1^Class one^\r\n");
    server_tmp.write("backing/Classes/T1/Kvx1/s.mnu", " !A^^%V%G^:A\r\n");
    // The catalogue is filled while the server still answers, so the failures below meet only the
    // menu file.
    ASSERT_EQ(load_classes("T1"), 1);
    std::vector<std::string> boxes;
    const auto answers = answer_each_wait(key_enter, [&] {
        const auto box = rostview_testing::find_box(0x4F);
        boxes.push_back(box ? rostview_testing::box_text(*box) : "no error box");
    });
    // Three different errors of a server that does not answer lead to the same box, and
    // load_programs returns each time.
    for (int not_answering : {ENOTCONN, ETIMEDOUT, EHOSTDOWN}) {
        SCOPED_TRACE(not_answering);
        boxes.clear();
        fs.fail(not_answering, "a");
        load_programs("T1", 0);
        // The server is healed before the checks, because a failing ASSERT leaves the test at
        // once.
        fs.heal();
        EXPECT_EQ(members.program_count, 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Drive Not\nReady.\n\n[Esc]=Continue");
    }
    fs.fail(EIO, "a");
    // The error is set before the child starts and stays set for the parent, so it is healed after
    // the child has ended. The pattern allows blanks and line ends after "Code:" because the box
    // may put the number on a line of its own.
    EXPECT_EXIT(
        {
            boxes_on_stderr();
            load_programs("T1", 0);
        },
        ::testing::ExitedWithCode(8), "\\[error box\\]\nA disk I/O(.|\n)*Code:[ \n]*31\n");
    fs.heal();
}

// The class search on a file server that fails while the teacher's class
// directory is read is no directory without classes: "Drive Not Ready."
// where the server does not answer (then no classes), the disk I/O error
// with its code (which ends with 8) where it answers with an error.
TEST_F(LoadMembersOnAFailingServer, TheClassSearchTellsTheServersError) {
    KVX_REQUIRE_FAULT_FS(fs);
    server_tmp.write("backing/Classes/T1/Kvx1/kvx1.itm", "1^Class one^\r\n");
    std::vector<std::string> boxes;
    test_double_on_key_wait([&] {
        const auto box = rostview_testing::find_box(0x4F);
        boxes.push_back(box ? rostview_testing::box_text(*box) : "no error box");
        test_double_push_key(0x1C0D);
    });
    fs.fail(ENOTCONN, "n");
    // The search returns no classes after the box is closed, and the program goes on.
    EXPECT_EQ(load_classes("T1"), 0);
    fs.heal();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Drive Not\nReady.\n\n[Esc]=Continue");
    fs.fail(EIO, "n");
    // The same EIO gives code 30 when the class directory is read, where the menu file gave 31.
    EXPECT_EXIT(
        {
            boxes_on_stderr();
            (void)load_classes("T1");
        },
        ::testing::ExitedWithCode(8), "\\[error box\\]\nA disk I/O(.|\n)*Code:[ \n]*30\n");
    fs.heal();
    // What the child did to its own copy is not seen here, so the list still holds the box of the
    // first search and must be emptied before the last check.
    boxes.clear();
    EXPECT_EQ(load_classes("T1"), 1) << "the server answers again";
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LoadMembers, UserIdsOrEntriesOutsideTheCatalogueFindNoMembers) {
    make_class(student_record("Ann", "ANN"), " !A^^%V%G^:A\r\n");
    // The class of T1 at entry 0 has one student and one program, so the zeros below come from the
    // arguments alone. The first user id would lead back to the same directory but is still not
    // taken as T1; the other rows miss the one valid entry on either side.
    for (const auto& [user, entry] : std::vector<std::pair<std::string, int>>{
             {"T1\\..\\T1", 0}, {"T1", 1}, {"T1", -1}, {"T1", 100}}) {
        SCOPED_TRACE(user + " " + std::to_string(entry));
        load_students(user, entry);
        load_programs(user, entry);
        EXPECT_EQ(members.student_count, 0);
        EXPECT_EQ(members.program_count, 0);
    }
}

} // namespace
