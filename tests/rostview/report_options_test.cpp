/*
 * Drives the print and save dialog with scripted keys and checks what it shows, prints and writes.
 * run queues the keys, calls report_options and requires that all of them were used. The screen at
 * each key wait is kept in waits, so waits[n] is the screen before key n is taken and shows the
 * effect of the keys before it. Printing is judged by the printer file, saving by the file in the
 * home directory.
 */
#include "rostview/report_options.h"

#include "platform/dos/system.h"
#include "tests/rostview/report_session.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using rostview_testing::report_session;
using rostview_testing::sample_report;
using rostview_testing::split;
using ::testing::HasSubstr;

// Both captions are 20 columns wide, the width choice_shown reads, so either one fills the same
// place on the screen.
const std::string print_shown = "[ Print the Report ]";
const std::string save_shown = "[  Save to a File  ]";

// The dialog's key line and the keys that end its fields, as its table gives
// them, are the ones the dialog documents.
TEST(PrintSaveKeys, TheKeyTableGivesTheDocumentedLineAndExitKeys) {
    EXPECT_EQ(key_line_of(print_save_keys).view(), "[F1]=Help  [F10]=Continue  [Esc]=Exit");
    EXPECT_EQ(leave_chars_of(print_save_keys).view(), "\x1B");
    EXPECT_EQ(leave_scans_of(print_save_keys).view(), "\x44");
}

class PrintSaveDialog : public report_session {
  protected:
    void run(char mode, std::vector<uint16_t> keys) {
        type_keys(keys);
        EXPECT_EQ(report_options(report.rows, report.count(), *report.layout, "ROSTVPRT.HLP",
                                 "ROSTVSAV.HLP", mode),
                  0);
        // A key left over means that the dialog ended sooner than the test expected, even if the
        // result was 0.
        EXPECT_EQ(script->inputs_left(), 0u) << " keys left";
    }
    // Text at a key wait from (row, column), 1-based.
    std::string at(std::size_t wait, int row, int column, int width) const {
        // The checked at calls throw for a wait or row that does not exist, so a wrong index fails
        // the test instead of reading outside the screen.
        return waits.at(wait)
            .screen.at(static_cast<std::size_t>(row - 1))
            .substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(width));
    }
    std::string choice_shown(std::size_t wait) const { return at(wait, 13, 29, 20); }
    std::string name_shown(std::size_t wait) const { return at(wait, 9, 29, 40); }
    static std::string name_field(const std::string& name) {
        // The field is 38 characters between two brackets, 40 columns in all. The name must not be
        // longer than 38, since the subtraction is unsigned and would give a huge count.
        return "[" + name + std::string(38 - name.size(), ' ') + "]";
    }

    // Blanks alone are not enough: each of the 2000 cells must also have attribute 0x17, so a
    // screen cleared in another colour does not pass.
    bool screen_is_cleared() const {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column)
                if (test_double_attr(row, column) != 0x17 ||
                    test_double_text_at(row, column, 1) != " ")
                    return false;
        return true;
    }

    // The tones add up over a whole test, so the tests take the number before a run and compare
    // the difference.
    int tones() const { return static_cast<int>(test_double_tones().size()); }

    sample_report report{'S', 3};
};

TEST_F(PrintSaveDialog, OptionsScreenShowsItsTextsAndTheChoice) {
    run('N', {key_esc});
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_EQ(at(0, 2, 32, 18), "Print/Save Options");
    EXPECT_EQ(at(0, 24, 22, 37), "[F1]=Help  [F10]=Continue  [Esc]=Exit");
    EXPECT_EQ(at(0, 6, 12, 55), "\xFE  Use the left and right arrow keys to switch between ");
    EXPECT_EQ(at(0, 7, 12, 44), "   'Print the Report' and 'Save to a File'. ");
    EXPECT_EQ(at(0, 9, 12, 54), "\xFE  After making a selection, press [F10] to continue. ");
    EXPECT_EQ(at(0, 13, 28, 22), " " + print_shown + " ");
    // The bright attribute starts behind the opening bracket: column 29 holds the bracket in the
    // screen's own colour, column 30 the inside of the choice.
    EXPECT_EQ(attr_at(0, 13, 30), 0x0F);
    EXPECT_EQ(attr_at(0, 13, 29), 0x17);
    EXPECT_EQ(attr_at(0, 6, 12), 0x17);

    // Esc leaves with the screen cleared and the cursor hidden.
    EXPECT_TRUE(screen_is_cleared());
    EXPECT_TRUE(test_double_cursor().hidden);
    EXPECT_FALSE(std::filesystem::exists(printer_path()));
}

TEST_F(PrintSaveDialog, LeftAndRightTurnTheChoiceRing) {
    struct ring_case {
        std::vector<uint16_t> keys;
        std::string shown;
        int beeps;
    };
    // With two choices in the ring, Left and Right both lead to the other one and two steps lead
    // back. In the fifth case two of the four keys beep and none moves the choice; Enter and Up in
    // the last case do neither.
    const std::vector<ring_case> cases = {
        {{key_right}, save_shown, 0},
        {{key_right, key_right}, print_shown, 0},
        {{key_left}, save_shown, 0},
        {{key_left, key_right}, print_shown, 0},
        {{'p', key_home, key_tab, key_down}, print_shown, 2},
        {{key_right, key_enter, key_up}, save_shown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        waits.clear();
        const int tones_before = tones();
        auto keys = c.keys;
        // The closing Esc adds one more key wait, and its screen shows the choice after the last
        // key of the case.
        keys.push_back(key_esc);
        run('N', keys);
        ASSERT_EQ(waits.size(), keys.size());
        EXPECT_EQ(choice_shown(0), print_shown);
        EXPECT_EQ(choice_shown(keys.size() - 1), c.shown);
        EXPECT_EQ(tones() - tones_before, c.beeps);
        EXPECT_FALSE(std::filesystem::exists(printer_path()));
    }
}

TEST_F(PrintSaveDialog, F10OnPrintPrintsAndComesBackToTheOptions) {
    dos_clock_fix(dos_clock_moment{1990, 1, 5, 14, 7});
    run('N', {key_f10, key_right, key_f10, key_esc, key_esc});
    // The clock is released before the first check, so that a failing ASSERT cannot leave it fixed
    // for later tests.
    dos_clock_fix(std::nullopt);
    const auto pages = split(printed(), "\f");
    // One page closed by a form feed splits into two pieces, the page and what follows the form
    // feed.
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_THAT(pages[0], HasSubstr("STUDENT REPORT\r\n"));
    EXPECT_THAT(pages[0], HasSubstr("S3" + std::string(26, ' ') + "Item 3\r\n"));
    // The waits are the options, the options after printing, the save choice, the file-name screen
    // and the options once more.
    ASSERT_EQ(waits.size(), 5u);
    EXPECT_EQ(at(1, 2, 32, 18), "Print/Save Options");
    EXPECT_EQ(choice_shown(1), print_shown);
    // Right and F10 chose the file-name screen; its Esc brings the options
    // back with "Print the Report", and nothing more was printed.
    EXPECT_EQ(at(3, 2, 34, 14), "Save to a File");
    EXPECT_EQ(at(4, 2, 32, 18), "Print/Save Options");
    EXPECT_EQ(choice_shown(4), print_shown);
    EXPECT_EQ(split(printed(), "\f").size(), 2u);
}

TEST_F(PrintSaveDialog, FileNameScreenSavesUnderTheNameTyped) {
    std::vector<uint16_t> keys = {key_right, key_f10, ' ', key_end};
    // A plain char can be signed, and going through uint8_t keeps a character above 127 from
    // turning into a different key value.
    for (char c : std::string("\\ROSTER.TXT"))
        keys.push_back(static_cast<uint8_t>(c));
    keys.insert(keys.end(), {key_f10, key_esc, key_esc});
    const int tones_before = tones();
    run('N', keys);
    ASSERT_EQ(waits.size(), keys.size());

    // The file-name screen, "H:" prepared; the blank beeps and changes nothing.
    EXPECT_EQ(at(2, 2, 34, 14), "Save to a File");
    EXPECT_EQ(at(2, 24, 22, 37), "[F1]=Help  [F10]=Continue  [Esc]=Exit");
    EXPECT_EQ(at(2, 9, 18, 11), "File Name..");
    EXPECT_EQ(name_shown(2), name_field("H:"));
    EXPECT_EQ(name_shown(3), name_field("H:"));
    EXPECT_EQ(tones() - tones_before, 1);
    // This place held the first bullet of the options screen, so the blanks show that the old text
    // was removed.
    EXPECT_EQ(at(2, 6, 12, 10), std::string(10, ' '));

    // After the save the name stays for another save; Esc goes back to the
    // options, and Esc there ends the dialog.
    const std::size_t after_save = keys.size() - 2;
    // The 18 keys are four to reach and prepare the field, 11 characters, F10 and two Escs. Wait
    // 16 is therefore the file-name screen after the save, and wait 17 the options.
    EXPECT_EQ(name_shown(after_save), name_field("H:\\ROSTER.TXT"));
    EXPECT_EQ(choice_shown(after_save + 1), print_shown);
    EXPECT_EQ(dir.read("home/ROSTER.TXT"), "USERID: S1 NAME: Item 1 \r\n"
                                           "USERID: S2 NAME: Item 2 \r\n"
                                           "USERID: S3 NAME: Item 3 \r\n");
    EXPECT_TRUE(screen_is_cleared());

    // The next dialog starts from "H:" again.
    waits.clear();
    run('N', {key_right, key_f10, key_esc, key_esc});
    EXPECT_EQ(name_shown(2), name_field("H:"));
}

TEST_F(PrintSaveDialog, FileNameStopsAtThirtyEightCharactersWithoutABeep) {
    std::vector<uint16_t> keys = {key_right, key_f10, key_end};
    keys.insert(keys.end(), 40, 'a');
    keys.insert(keys.end(), {key_f10, key_esc, key_esc});
    const int tones_before = tones();
    run('N', keys);
    ASSERT_EQ(waits.size(), keys.size());
    const std::string full = "H:" + std::string(36, 'a');
    // Wait 3 is before End is followed by the first letter. "H:" takes two places, so 36 letters
    // fill the field at wait 39, and the last four change nothing.
    EXPECT_EQ(name_shown(3 + 36), "[" + full + "]");
    EXPECT_EQ(name_shown(3 + 40), "[" + full + "]");
    EXPECT_EQ(tones(), tones_before);
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "home" / std::string(36, 'a')));
}

TEST_F(PrintSaveDialog, ClassReportIsPrintedWithoutTheDialog) {
    for (char mode : {'Y', 'y'}) {
        SCOPED_TRACE(mode);
        // Both passes print to the same file, so it is removed to make sure that the second one
        // prints as well.
        std::filesystem::remove(printer_path());
        // The screen is first cleared in another attribute, so that the 0x17 found afterwards
        // comes from the run.
        vid_set_attr(7, 0);
        vid_clear_screen();
        run(mode, {});
        EXPECT_TRUE(waits.empty());
        EXPECT_THAT(printed(), HasSubstr("STUDENT REPORT\r\n"));
        EXPECT_TRUE(screen_is_cleared());
    }
}

TEST_F(PrintSaveDialog, F1ShowsTheHelpOfTheScreenOrItsName) {
    struct help_case {
        std::vector<uint16_t> keys_to_f1;
        const char* file;
        bool present;
    };
    const std::vector<help_case> cases = {
        {{}, "ROSTVPRT.HLP", false},
        {{}, "ROSTVPRT.HLP", true},
        {{key_right, key_f10}, "ROSTVSAV.HLP", false},
        {{key_right, key_f10}, "ROSTVSAV.HLP", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.present ? " present" : " missing"));
        // Both help files are removed in each pass, so a file from the pass before cannot stand in
        // for a missing one.
        std::filesystem::remove(dir.path() / "ROSTVPRT.HLP");
        std::filesystem::remove(dir.path() / "ROSTVSAV.HLP");
        if (c.present) dir.write(c.file, std::string("Help of ") + c.file + "$b[Esc]=Exit$b");
        waits.clear();
        auto keys = c.keys_to_f1;
        keys.insert(keys.end(), {key_f1, 'x', key_esc});
        // Esc on the file-name screen first, then on the options screen.
        keys.insert(keys.end(), c.keys_to_f1.size() / 2 + 1, key_esc);
        run('N', keys);
        // F1 is the key at index size, so its box is up at the next wait. With two keys before it,
        // F1 is key 2 and the box is on wait 3; x leaves it there on wait 4, and Esc brings the
        // screen of wait 2 back on wait 5.
        const std::size_t box = c.keys_to_f1.size() + 1;
        ASSERT_GT(waits.size(), box + 1);
        if (c.present) {
            EXPECT_EQ(waits[box].help_box, std::string("Help of ") + c.file + " [Esc]=Exit");
            EXPECT_EQ(waits[box].error_box, "");
        } else {
            // When the help file is missing, the box in the error style holds just the name of the
            // file.
            EXPECT_EQ(waits[box].error_box, c.file);
            EXPECT_EQ(waits[box].help_box, "");
        }
        // Only Esc closes the box; editing goes on with the screen as before.
        EXPECT_EQ(waits[box + 1].screen, waits[box].screen);
        EXPECT_EQ(waits[box + 2].screen, waits[box - 1].screen);
    }
}

} // namespace
