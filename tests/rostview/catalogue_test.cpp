/*
 * Checks how the folders of a teacher become the class catalogue, from the helpers for tables,
 * descriptions and paths up to load_classes on a temporary SYS volume. A test writes folders and
 * description files, loads, and reads the shared catalogue, where a name and its description have
 * the same index and are sorted together. An error box waits for a key, so a test that expects one
 * sets up a key or a handler before loading. Errors that end the program are run through
 * EXPECT_EXIT, which expects exit code 8 from a child process.
 */
#include "tests/rostview/class_tree.h"

#include "tests/rostview/box_reader.h"

#include "rostview/text_table.h"

#include "lib/screen/screen.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace {

using rostview_testing::class_tree;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(TextTable, ReleaseEmptiesEveryEntryAndGivesItsMemoryBack) {
    text_table table;
    // 200 characters are too many for a string's internal buffer, so each entry owns heap memory.
    // Emptiness alone would not show its release, since a cleared string may keep its capacity;
    // hence the second check below.
    for (auto& text : table)
        text = std::string(200, 'x');
    text_table_release(table);
    for (const auto& text : table) {
        EXPECT_TRUE(text.empty());
        EXPECT_LT(text.capacity(), 200u);
    }
}

TEST(DescriptionFromData, SkipsTwoBytesAndEndsAtCaretOrBeforeTheLastByte) {
    struct description_case {
        std::string data;
        std::string expected;
    };
    // The first two bytes are skipped whatever they are, and the last byte acts as a caret. "abc"
    // therefore gives nothing: 'c' is the last byte. The case with a zero byte needs its length of
    // 11 spelled out, or the string would end at "Alg" before the function saw it. In the last
    // case 100 bytes lose two in front and one at the end, which leaves 97.
    const std::vector<description_case> cases = {
        {"1^Algebra I^Room 12\n", "Algebra I"},
        {"XYAlgebra", "Algebr"},        // the last byte read counts as '^'
        {"1^Algebra I\n", "Algebra I"}, // the line feed is the last byte
        {"1^^", ""},
        {"", ""},
        {"ab", ""},
        {"abc", ""},
        {std::string("1^Alg\0ebra^", 11), "Alg"},
        {"1^" + std::string(98, 'x'), std::string(97, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("'" + c.data + "'");
        EXPECT_EQ(description_from_data(c.data), c.expected);
    }
}

TEST(ClassFolder, UserIdsThatLeaveTheTeachersFolderHaveNone) {
    EXPECT_EQ(class_folder("T1"), "SYS:CLASSES\\T1\\");
    // An empty ID is not refused; it leaves an empty part between two backslashes.
    EXPECT_EQ(class_folder(""), "SYS:CLASSES\\\\");
    // Separators, colons and double dots are refused wherever they stand, even in "a..b", which
    // names no parent folder.
    for (const char* user : {"..", "..\\TEACHERS", "T1\\..\\..\\TEACHERS", "../TEACHERS", "T1/X",
                             "SYS:TEACHERS", "a..b"}) {
        SCOPED_TRACE(user);
        EXPECT_FALSE(class_folder(user).has_value());
    }
}

using LoadClasses = class_tree;

TEST_F(LoadClasses, FindsClassesInMixedCaseTreesAndSortsByDescription) {
    write("Classes/t1/KVX00012/KVX00012.ITM", "1^Geometry^Room 4\r\n");
    write("Classes/t1/kvxBio/kvxbio.itm", "2^biology 2^\r\n");
    write("Classes/t1/Kvx7/KVX7.Itm", "3^Algebra I^Room 12\r\n");
    // This folder and the next must be passed over: one does not begin with KVX, the other has an
    // extension.
    write("Classes/t1/NOTES/NOTES.ITM", "1^Not a class^\r\n");
    write("Classes/t1/KVX9.OLD/KVX9.ITM", "1^Has an extension^\r\n");

    dos_search_record* const transfer_area = dta_get();
    ASSERT_EQ(load_classes("T1"), 3);
    EXPECT_EQ(catalogue.class_count, 3);
    EXPECT_EQ(dta_get(), transfer_area); // not left on the search's own record
    // Names keep the spelling of the folder on disk. "biology 2" stands in the middle because case
    // is ignored; by byte value it would be last.
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Algebra I", "Kvx7"}, {"biology 2", "kvxBio"}, {"Geometry", "KVX00012"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(catalogue.class_descriptions[i], expected[i].first);
        EXPECT_EQ(catalogue.class_names[i], expected[i].second);
    }
    EXPECT_TRUE(test_double_cursor().hidden);
}

TEST_F(LoadClasses, DescriptionsEndAtTheLastByteAndShortFilesGiveEmptyOnes) {
    write("CLASSES/T1/KVXA/KVXA.ITM", "XYAlgebra");
    write("CLASSES/T1/KVXB/KVXB.ITM", "");
    write("CLASSES/T1/KVXC/KVXC.ITM", "1^");
    // 152 bytes, of which 100 are read: two are skipped and the last counts as the caret, so 97
    // 'd' remain.
    write("CLASSES/T1/KVXD/KVXD.ITM", "1^" + std::string(150, 'd'));
    write("CLASSES/T1/KVXE/KVXE.ITM", "1^Ends^here\x1a^more");

    ASSERT_EQ(load_classes("T1"), 5);
    // The two empty descriptions sort first, in the order the search found them.
    EXPECT_EQ(catalogue.class_descriptions[0], "");
    EXPECT_EQ(catalogue.class_descriptions[1], "");
    // Compared as a set, because the order of two equal descriptions depends on the order in which
    // the search finds the folders.
    EXPECT_EQ((std::set<std::string>{catalogue.class_names[0], catalogue.class_names[1]}),
              (std::set<std::string>{"KVXB", "KVXC"}));
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Algebr", "KVXA"}, {std::string(97, 'd'), "KVXD"}, {"Ends", "KVXE"}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(catalogue.class_descriptions[i + 2], expected[i].first);
        EXPECT_EQ(catalogue.class_names[i + 2], expected[i].second);
    }
}

TEST_F(LoadClasses, ReadsAtMostTheFirst100BytesOfTheFile) {
    // The first 100 file bytes are "1^", 32 lines of "x\r\n" and "x\r"; the
    // lone CR is the last byte read and counts as '^'.
    std::string data = "1^";
    for (int i = 0; i < 40; ++i)
        data += "x\r\n";
    write("CLASSES/T1/KVXA/KVXA.ITM", data);
    ASSERT_EQ(load_classes("T1"), 1);
    // Each CR LF arrives as a single line feed, yet the limit counts bytes of the file. Counted
    // after that change, all 40 lines would fit into 100 characters.
    std::string expected;
    for (int i = 0; i < 32; ++i)
        expected += "x\n";
    expected += "x";
    EXPECT_EQ(catalogue.class_descriptions[0], expected);
}

TEST_F(LoadClasses, NoFolderOrNoMatchGivesNoClasses) {
    EXPECT_EQ(load_classes("T1"), 0);
    // The first load had no CLASSES folder to search; now there is one, but nothing in it matches.
    mkdir("CLASSES/T1/OTHER");
    EXPECT_EQ(load_classes("T1"), 0);
    EXPECT_EQ(catalogue.class_count, 0);
}

TEST_F(LoadClasses, UserIdsThatLeaveTheClassTreeFindNothing) {
    // This class and the next lie where the IDs below would lead if they were followed:
    // "..\TEACHERS" to the first, "T1\.." to the second.
    write("TEACHERS/KVXA/KVXA.ITM", "1^Private^");
    write("CLASSES/KVXB/KVXB.ITM", "1^Shared^");
    write("CLASSES/T1/KVXC/KVXC.ITM", "1^Own^");
    for (const char* user :
         {"..\\TEACHERS", "../TEACHERS", "T1\\..\\..\\TEACHERS", "T1\\..", "SYS:TEACHERS", "x:"}) {
        SCOPED_TRACE(user);
        EXPECT_EQ(load_classes(user), 0);
    }
    // A plain ID in the other case still finds the class, so the zeros above come from the IDs and
    // not from an unreadable tree.
    ASSERT_EQ(load_classes("t1"), 1);
    EXPECT_EQ(catalogue.class_descriptions[0], "Own");
}

TEST_F(LoadClasses, KeepsTheFirstHundredClasses) {
    std::set<std::string> created;
    for (int i = 0; i < 105; ++i) {
        const std::string name = "KVX" + std::to_string(1000 + i);
        write("CLASSES/T1/" + name + "/" + name + ".ITM",
              "1^Class " + std::to_string(1000 + i) + "^");
        created.insert(name);
    }
    // Which hundred of the 105 are kept depends on the order of the search, so the checks below
    // ask for membership and pairing, not for particular names.
    ASSERT_EQ(load_classes("T1"), table_capacity);
    std::set<std::string> listed;
    for (int i = 0; i < table_capacity; ++i) {
        EXPECT_TRUE(created.count(catalogue.class_names[i])) << catalogue.class_names[i];
        // The digits after "KVX" are repeated in the description, so a sort that moved one table
        // without the other would show here.
        EXPECT_EQ(catalogue.class_descriptions[i], "Class " + catalogue.class_names[i].substr(3));
        listed.insert(catalogue.class_names[i]);
        if (i > 0) {
            EXPECT_LE(compare_folded(catalogue.class_descriptions[i - 1],
                                     catalogue.class_descriptions[i], 38),
                      0);
        }
    }
    // As a set drops duplicates, 100 entries mean that no class was listed twice.
    EXPECT_EQ(listed.size(), 100u);
}

// A DOS path cannot name a directory whose host name holds a separator, a
// colon or a wildcard: such a class is passed over without a box, and the
// search goes on.
TEST_F(LoadClasses, NamesThatNoPathSpellsAreLeftOutWithoutABox) {
    write("CLASSES/T1/KVXA/KVXA.ITM", "1^Algebra^");
    write("CLASSES/T1/KVXZ/KVXZ.ITM", "1^Zoology^");
    for (const std::string name : {"KVX*", "KVX?B", "KVXC*D", "KVX\\E", "KVX:F", "KVX*.ITM"}) {
        mkdir("CLASSES/T1/" + name);
        // The description file that the path spelled from the name would reach.
        write("CLASSES/T1/" + name + "/" + name + ".ITM", "1^Odd " + name + "^");
    }
    // Should a box come up after all, these Esc keys answer it and its screen is recorded, so the
    // test fails at the last check instead of waiting.
    answer_key_waits({0x011B, 0x011B, 0x011B});

    ASSERT_EQ(load_classes("T1"), 2);
    EXPECT_EQ(catalogue.class_descriptions[0], "Algebra");
    EXPECT_EQ(catalogue.class_descriptions[1], "Zoology");
    EXPECT_THAT(seen_screens, ::testing::IsEmpty()) << "a box waited for a key";
}

TEST_F(LoadClasses, ReleaseEmptiesTheTables) {
    write("CLASSES/T1/KVXA/KVXA.ITM", "1^A^");
    ASSERT_EQ(load_classes("T1"), 1);
    release_classes();
    EXPECT_EQ(catalogue.class_count, 0);
    EXPECT_TRUE(catalogue.class_names[0].empty());
    EXPECT_TRUE(catalogue.class_descriptions[0].empty());
}

TEST_F(LoadClasses, MissingDescriptionFileShowsNotFoundAndLeavesTheClassOut) {
    write("CLASSES/T1/KVXA/KVXA.ITM", "1^Algebra^\r\n");
    // A class folder without its description file, placed between two complete ones to show that
    // the search goes on after the box.
    mkdir("CLASSES/T1/Kvx00012");
    write("CLASSES/T1/KVXC/KVXC.ITM", "1^Chemistry^\r\n");
    // Something on the screen, which must be gone when the box comes up.
    scr_set_window(1, 1, 80, 25);
    for (int row = 1; row <= 25; ++row) {
        scr_goto(row, 1);
        scr_put_string(std::string(80, '#'));
    }
    std::vector<std::string> boxes;
    bool screen_cleared = false;
    // Runs while the box is up: its text and the state of the screen are taken before the key is
    // pushed, as the key closes the box.
    test_double_on_key_wait([&] {
        const auto box = rostview_testing::find_box(0x4F);
        boxes.push_back(box ? rostview_testing::box_text(*box) : "no error box");
        screen_cleared = test_double_text().find('#') == std::string::npos;
        test_double_push_key(' ');
    });

    ASSERT_EQ(load_classes("T1"), 2);
    EXPECT_TRUE(screen_cleared);
    EXPECT_EQ(catalogue.class_descriptions[0], "Algebra");
    EXPECT_EQ(catalogue.class_descriptions[1], "Chemistry");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The file,\n"
                        "SYS:CLASSES\\T1\\Kvx00012\\Kvx00012.ITM,\n"
                        "was not found.\n"
                        "\n"
                        "[Esc]=Continue");
    // The wait notice is on the screen again after the error box has closed.
    const auto notice = rostview_testing::find_box(0x30);
    ASSERT_TRUE(notice);
    EXPECT_EQ(rostview_testing::box_text(*notice), "Please wait...");
}

TEST_F(LoadClasses, UnreadableDescriptionFileIsFatal) {
    const auto file = sys.write("CLASSES/T1/KVXA/KVXA.ITM", "1^Locked away^");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // Permissions do not hold back a superuser; the open would then succeed and there would be no
    // error to test.
    if (std::ifstream(file).is_open()) GTEST_SKIP() << "the file stays readable for this user";
    answer_key_waits({' '});
    EXPECT_EXIT(load_classes("T1"), ::testing::ExitedWithCode(8), "");
}

// In a death test child: each error box awaiting a key goes to standard
// error, then a key is pressed.
void load_with_boxes_on_stderr(const char* user_id) {
    // The child's memory is lost to the parent, so the text of a box has to travel through
    // standard error, where EXPECT_EXIT matches it.
    test_double_on_key_wait([] {
        const auto box = rostview_testing::find_box(0x4F);
        std::fprintf(stderr, "[error box]\n%s\n",
                     box ? rostview_testing::box_text(*box).c_str() : "none");
        test_double_push_key(key_enter);
    });
    load_classes(user_id);
}

TEST_F(LoadClasses, FileNamedLikeAClassGivesPathNotFoundAndEndsWithEight) {
    write("CLASSES/T1/KVXA/KVXA.ITM", "1^Algebra^");
    // A plain file whose name matches the search. The path to its description then leads through a
    // file, which DOS reports as error 3, path not found.
    write("CLASSES/T1/KVXNOTES", "notes of the teacher\r\n");
    // "(.|\n)*" lets the pattern run across the rows of the box up to the code.
    EXPECT_EXIT(load_with_boxes_on_stderr("T1"), ::testing::ExitedWithCode(8),
                "\\[error box\\]\nA disk I/O(.|\n)*Code:[ \n]*3\n");
}

TEST_F(LoadClasses, DirectoryInPlaceOfTheDescriptionFileIsAccessDeniedAndFatal) {
    write("CLASSES/T1/KVXA/KVXA.ITM", "1^Algebra^");
    mkdir("CLASSES/T1/KVXB/kvxb.itm");
    EXPECT_EXIT(load_with_boxes_on_stderr("T1"), ::testing::ExitedWithCode(8),
                "\\[error box\\]\nNo room in the");
}

TEST_F(LoadClasses, NoFreeFileHandleIsFatal) {
    write("CLASSES/T1/KVXA/KVXA.ITM", "1^Algebra^");
    write("other.txt", "x");
    int handle = 0;
    // Opens the same file until no handle is left. The file must exist, or the loop would end at
    // once with every handle still free.
    while (dos_open(sys.str() + "/other.txt", dos_access::read, dos_mode::binary, handle) == 0) {
    }
    EXPECT_EXIT(load_with_boxes_on_stderr("T1"), ::testing::ExitedWithCode(8),
                "\\[error box\\]\nToo many files");
    // The child ended with its own copies of the handles; those of this process stay open until
    // they are closed here, and later tests need them.
    dos_close_all(3);
}

} // namespace
