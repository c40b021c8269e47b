/*
 * Checks how a file error code becomes a message text, an outcome and a box on the screen. The
 * first test compares texts and outcomes directly; the FileErrorBox tests run the box on the
 * terminal double, where a scripted key wait captures it while it is up and the screen is
 * afterwards compared with a copy saved in SetUp. Codes that end the program run in death test
 * children, which tell what was on their screen through standard error.
 */
#include "rostview/file_errors.h"

#include "lib/msgbox/msgbox.h"
#include "lib/screen/screen.h"
#include "platform/terminal/test_double.h"
#include "rostview/workarea.h"
#include "tests/rostview/box_reader.h"
#include "tests/support/input_script.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using rostview_testing::box_rect;
using rostview_testing::box_text;
using rostview_testing::filled_with;
using rostview_testing::find_box;
using ::testing::HasSubstr;

constexpr const char* sample_path = "SYS:CLASSES\\T1\\KVX00012\\KVX00012.ITM";

TEST(FileErrorText, EachCodeHasItsMessageAndOutcome) {
    struct text_case {
        int code;
        std::string text;
        file_error_outcome outcome;
    };
    // Codes 2 and 18 share the not-found text, while 3, 32 and 255 share the I/O text and differ
    // only in the decimal number put after "Code: ". The texts still carry their $b marks here;
    // the box tests below see them laid out as lines.
    const std::string file = std::string("The file, ") + sample_path;
    const std::string io = "A disk I/O error has occurred.  Code: ";
    const std::vector<text_case> cases = {
        {0, "", file_error_outcome::returns},
        {1, file + ", is locked, so it cannot be accessed it at this time.$b[Esc]=Continue$b",
         file_error_outcome::ends_with_0},
        {2, file + ", was not found.$b[Esc]=Continue$b", file_error_outcome::returns},
        {18, file + ", was not found.$b[Esc]=Continue$b", file_error_outcome::returns},
        {3, io + "3$b[Esc]=Continue$b", file_error_outcome::ends_with_8},
        {4, "Too many files are open.$b[Esc]=Continue$b", file_error_outcome::ends_with_8},
        {5, "No room in the directory for the output file.$b[Esc]=Continue$b",
         file_error_outcome::ends_with_8},
        {14, "The disk is full.$b[Esc]=Continue$b", file_error_outcome::ends_with_8},
        {19, "The disk is write protected.$b[Esc]=Continue$b", file_error_outcome::returns},
        {21, "Drive Not Ready.$b[Esc]=Continue$b", file_error_outcome::returns},
        {32, io + "32$b[Esc]=Continue$b", file_error_outcome::ends_with_8},
        {255, io + "255$b[Esc]=Continue$b", file_error_outcome::ends_with_8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(file_error_text(c.code, sample_path), c.text);
        EXPECT_EQ(file_error_outcome_of(c.code), c.outcome);
    }
}

class FileErrorBox : public ::testing::Test {
  protected:
    void SetUp() override {
        test_double_install();
        ASSERT_TRUE(work_area_obtain());
        // Something under the box, to see it come back.
        vid_set_attr(7, 1);
        vid_clear_screen();
        scr_set_window(1, 1, 80, 25);
        // Row 1 is filled with B, row 2 with C and so on to Z in row 25. No two rows are alike, so
        // a restore that puts a row back in the wrong place shows in the comparison.
        for (int row = 1; row <= 25; ++row) {
            scr_goto(row, 1);
            scr_put_string(std::string(80, static_cast<char>('A' + row % 26)));
        }
        before = test_double_screen();
        // The cursor is made visible last, so that a hidden cursor recorded under the box is the
        // work of the box code.
        vid_show_cursor();
    }
    // The callback writes to the fields below through this. answers is declared before them and
    // would be destroyed after them, so the script is dropped here while they still exist.
    void TearDown() override { answers.reset(); }

    // Records the box shown while the key is awaited, then presses `key`.
    void record_box_then_press(uint16_t key, uint8_t attribute = 0x4F) {
        answers.reset(); // the script before goes first: one script at a time
        answers = answer_each_wait(key, [this, attribute] {
            // By the time the tested call returns, the box is gone, so the tests look at these
            // copies. When no box is found, the style flag and text keep their earlier values;
            // that is why the tests assert box before they use the others.
            box = find_box(attribute);
            if (box) {
                whole_box_in_style = filled_with(*box, attribute);
                text = box_text(*box);
            }
            cursor_hidden = test_double_cursor().hidden;
        });
    }

    std::unique_ptr<input_script> answers;

    std::vector<std::string> before;
    std::optional<box_rect> box;
    bool whole_box_in_style = false;
    bool cursor_hidden = false;
    std::string text;
};

TEST_F(FileErrorBox, ShowFileErrorShowsTheBoxUntilAnyKeyAndPutsTheScreenBack) {
    struct key_case {
        uint16_t key;
        int code;
    };
    // Code 3 ends the program when it goes through report_file_error, but show_file_error only
    // shows the box and hands the code back.
    for (const auto& c : {key_case{'x', 2}, key_case{key_enter, 19}, key_case{key_f1, 3}}) {
        SCOPED_TRACE(c.key);
        record_box_then_press(c.key);
        EXPECT_EQ(show_file_error(c.code, sample_path), c.code);
        ASSERT_TRUE(box);
        EXPECT_TRUE(whole_box_in_style);
        EXPECT_TRUE(cursor_hidden);
        EXPECT_THAT(text, HasSubstr("[Esc]=Continue"));
        EXPECT_EQ(test_double_screen(), before);
        EXPECT_EQ(test_double_keys_left(), 0u);
    }
}

// The sample path has 36 characters and 37 with its comma. Columns 18 to 62 are 45, which is 37 +
// 8, and rows 9 to 16 are 8, which is 6 + 2.
TEST_F(FileErrorBox, NotFoundBoxIsCentredAndSizedByItsLongestWord) {
    record_box_then_press(key_esc);
    (void)show_file_error(2, sample_path);
    ASSERT_TRUE(box);
    // Inner width 37 (the path with its comma), 6 lines: a blank line, three
    // body lines, a blank line and the bottom line; the box W + 8 by L + 2.
    EXPECT_EQ(*box, (box_rect{18, 9, 62, 16}));
    EXPECT_EQ(text, "The file,\n"
                    "SYS:CLASSES\\T1\\KVX00012\\KVX00012.ITM,\n"
                    "was not found.\n"
                    "\n"
                    "[Esc]=Continue");
}

TEST_F(FileErrorBox, MonochromeBoxIsBright) {
    test_double_install({.monochrome = true});
    record_box_then_press('q', 0x0F);
    (void)show_file_error(14, sample_path);
    ASSERT_TRUE(box);
    EXPECT_TRUE(whole_box_in_style);
    // The longest word is "[Esc]=Continue" with 14 characters. "The disk is full." needs 17, so
    // its last word goes to a second line.
    EXPECT_EQ(text, "The disk is\nfull.\n\n[Esc]=Continue");
}

TEST_F(FileErrorBox, CodeZeroShowsNothing) {
    // The key is pushed even though the wait is already a failure, so that an unwanted box ends
    // instead of holding up the test run.
    test_double_on_key_wait([] {
        ADD_FAILURE() << "a key was awaited";
        test_double_push_key(' ');
    });
    EXPECT_EQ(show_file_error(0, sample_path), 0);
    EXPECT_EQ(report_file_error(0, sample_path), 0);
    EXPECT_EQ(test_double_screen(), before);
}

TEST_F(FileErrorBox, ReportFileErrorReturnsForNotFoundAndLeavesPleaseWaitUp) {
    for (int code : {2, 18, 19, 21}) {
        SCOPED_TRACE(code);
        record_box_then_press('n');
        EXPECT_EQ(report_file_error(code, sample_path), code);
        ASSERT_TRUE(box);
        // This text was recorded while the error box awaited its key, so the notice may come up
        // only after that key.
        EXPECT_EQ(text.find("Please wait"), std::string::npos);
        const auto notice = find_box(0x30);
        ASSERT_TRUE(notice);
        EXPECT_THAT(box_text(*notice), HasSubstr("Please wait..."));
        EXPECT_FALSE(find_box(0x4F));
        // The notice is left up for the caller to close. Closing it must bring the filled screen
        // back, which the next code in the loop also starts from.
        msg_close();
        EXPECT_EQ(test_double_screen(), before);
    }
    EXPECT_THAT(file_error_text(2, sample_path), HasSubstr(", was not found."));
}

// In a death test child: writes each screen awaiting a key to standard
// error and presses a key; at the exit, whether a notice box is up and its
// text.
void run_reporting_screens(int code) {
    test_double_on_key_wait([] {
        std::fprintf(stderr, "[awaiting a key]\n%s\n", test_double_text().c_str());
        test_double_push_key('k');
    });
    // The handler has to be registered before the report, because a fatal code never comes back
    // from it.
    std::atexit([] {
        const auto notice = find_box(0x30);
        std::fprintf(stderr, "[at exit] %s\n",
                     notice ? ("notice: " + box_text(*notice)).c_str() : "no notice");
    });
    (void)report_file_error(code, sample_path);
    // Reaching this line means the code did not end the program, and then EXPECT_EXIT fails.
    std::fprintf(stderr, "[returned]\n");
}

TEST_F(FileErrorBox, LockedFileEndsWithZeroWithoutPleaseWait) {
    EXPECT_EXIT(run_reporting_screens(1), ::testing::ExitedWithCode(0),
                "\\[awaiting a key\\](.|\n)*is locked,(.|\n)*"
                "\\[at exit\\] no notice");
}

TEST_F(FileErrorBox, FatalCodesEndWithEightUnderPleaseWait) {
    struct fatal_case {
        int code;
        const char* shown;
    };
    // Fragments that stay on one line of the box.
    for (const auto& c : {fatal_case{3, "disk I/O"}, fatal_case{4, "Too many files"},
                          fatal_case{5, "No room in the"}, fatal_case{14, "The disk is"},
                          fatal_case{30, "disk I/O"}}) {
        SCOPED_TRACE(c.code);
        // The exit handler must still find the notice, so for these codes "Please wait..." is up
        // when the program ends, unlike for the locked file.
        EXPECT_EXIT(run_reporting_screens(c.code), ::testing::ExitedWithCode(8),
                    std::string("\\[awaiting a key\\](.|\n)*") + c.shown +
                        "(.|\n)*\\[at exit\\] notice: Please wait\\.\\.\\.");
    }
}

} // namespace
