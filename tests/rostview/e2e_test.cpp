// rostview as a teacher runs it: the built program in a real terminal (tmux,
// 80 x 25, a server of its own per test) on a small class tree, with H:
// mapped to a folder and the printer writing to a file.
#include "tests/support/built_program.h"
#include "tests/support/class_records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace {

using ::testing::HasSubstr;
using testing_support::shell_quote;
using testing_support::student_record;
using testing_support::tmux_session;
namespace fs = std::filesystem;

class RostviewTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp.write("sys/CLASSES/T1/KVX1/KVX1.ITM", "1^Algebra I^\r\n");
        tmp.write("sys/CLASSES/T1/KVX1/KVX1.use",
                  student_record("Smith, Tom", "TSMITH") + student_record("Adams, Eve", "EADAMS"));
        tmp.write("sys/CLASSES/T1/KVX1/S.MNU", "\x81!Fractions^R:\\FRAC.EXE^%V%G^:FRAC\r\n");
        tmp.write("sys/CLASSES/T1/KVX2/KVX2.ITM", "1^biology^\r\n");
        tmp.mkdir("home");
        tmp.mkdir("work");
        tmp.write("drives", "H: " + tmp.str() + "/home\n");
        for (const char* help : {"ROSTVIEW.HLP", "ROSTVIE1.HLP", "ROSTVPRT.HLP", "ROSTVSAV.HLP"})
            fs::copy_file(testing_support::source_path("rostview/help") / help,
                          tmp.path() / "work" / help);
        const std::string program = testing_support::built_program("rostview");
        const std::string settings = "NW_VOLUMES=" + shell_quote("SYS=" + tmp.str() + "/sys") +
                                     " NW_DRIVES=" + shell_quote(tmp.str() + "/drives") +
                                     " NW_PRINTER=" + shell_quote(tmp.str() + "/printer.out");
        command = "cd " + shell_quote(tmp.str() + "/work") + " && " + settings + " " +
                  shell_quote(program) + " T1";
        term = std::make_unique<tmux_session>(command);
    }

    // Sends the keys, then waits for the text.
    void step(const std::string& keys, const std::string& shows) {
        term->send_keys(keys);
        ASSERT_TRUE(term->wait_for(shows)) << "after " << keys << ":\n" << term->capture();
    }

    // Waits until the pane no longer shows the text (a wait box gone).
    bool wait_gone(const std::string& text) {
        for (int i = 0; i < 500; ++i) {
            if (term->capture().find(text) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    testing_support::temp_dir tmp;
    std::string command;
    std::unique_ptr<tmux_session> term;
};

// tmux as xterm-256color: its entry claims REP, which tmux ignores after a
// UTF-8 character; the frame's lines are whole all the same.
TEST_F(RostviewTerminal, FrameLinesAreWholeOnATerminalThatRepeatsOnlyAscii) {
    tmux_session xterm("export TERM=xterm-256color LANG=C.UTF-8; " + command);
    ASSERT_TRUE(xterm.wait_for("Highlighted Item 1 of 2")) << xterm.capture();
    std::string picture = xterm.capture();
    std::string top;
    for (int i = 0; i < 78; ++i) {
        top += "\u2550";
    }
    EXPECT_THAT(picture, HasSubstr("\u2554" + top + "\u2557")) << picture;
    EXPECT_THAT(picture, HasSubstr("\u255a" + top + "\u255d")) << picture;
}

TEST_F(RostviewTerminal, TeacherSessionSavesPrintsAndLeaves) {
    ASSERT_TRUE(term->wait_for("Highlighted Item 1 of 2")) << term->capture();
    EXPECT_THAT(term->capture(), HasSubstr("List Classes/Students/Programs Utility"));
    EXPECT_THAT(term->capture(), HasSubstr("biology"));

    step("F10", "Students and Programs in Algebra I");
    EXPECT_THAT(term->capture(), HasSubstr("Adams, Eve               (EADAMS    )"));
    EXPECT_THAT(term->capture(), HasSubstr("Fractions"));

    step("F3", "Print/Save Options");
    step("Right", "Save to a File  ]");
    step("F10", "File Name..");
    term->send_text("H:\\ROSTER.TXT");
    step("F10", "being saved.");
    ASSERT_TRUE(wait_gone("being saved.")) << term->capture();
    ASSERT_TRUE(term->wait_for("File Name..[H:\\ROSTER.TXT")) << term->capture();
    step("Escape", "Print the Report");
    step("F10", "being printed.");
    ASSERT_TRUE(wait_gone("being printed.")) << term->capture();
    step("Escape", "Students and Programs in Algebra I");
    step("Escape", "Current Classes");
    term->send_keys("Escape");

    EXPECT_EQ(term->wait_exit(), 0);
    EXPECT_TRUE(term->terminal_settings_restored());
    EXPECT_EQ(tmp.read("home/ROSTER.TXT"), "USERID: EADAMS NAME: Adams, Eve \r\n"
                                           "USERID: TSMITH NAME: Smith, Tom \r\n");
    const std::string printed = tmp.read("printer.out");
    EXPECT_THAT(printed, HasSubstr("STUDENT REPORT"));
    EXPECT_THAT(printed, HasSubstr("EADAMS" + std::string(22, ' ') + "Adams, Eve\r\n"));
    EXPECT_EQ(printed.back(), '\f');
}

// For a terminal that keeps F1 and F10 for itself: Alt+1 opens the help as
// F1 does, Alt+0 opens a class and confirms the Print/Save dialog as F10 does.
TEST_F(RostviewTerminal, AltDigitsStandForTheFunctionKeys) {
    ASSERT_TRUE(term->wait_for("Highlighted Item 1 of 2")) << term->capture();
    step("M-1", "Your Classes");
    term->send_keys("Escape");
    EXPECT_TRUE(wait_gone("Your Classes")) << term->capture();
    step("M-0", "Students and Programs in Algebra I");
    step("F3", "Print/Save Options");
    step("M-0", "being printed.");
    ASSERT_TRUE(wait_gone("being printed.")) << term->capture();
    step("Escape", "Students and Programs in Algebra I");
    step("Escape", "Current Classes");
    term->send_keys("Escape");
    EXPECT_EQ(term->wait_exit(), 0);
    EXPECT_THAT(tmp.read("printer.out"), HasSubstr("STUDENT REPORT"));
}

TEST_F(RostviewTerminal, CtrlBreakIgnoredHelpAndTheEmptyClass) {
    ASSERT_TRUE(term->wait_for("Highlighted Item 1 of 2")) << term->capture();
    term->send_keys("C-c");
    step("F1", "Your Classes");
    term->send_keys("Escape");
    EXPECT_TRUE(wait_gone("Your Classes")) << term->capture();
    step("Down F10", "The file,");
    step("Escape", "programs in this");
    step("Escape", "Students and Programs in biology");
    step("F1", "Left and Right move");
    step("Escape Escape", "Current Classes");
    term->send_keys("Escape");
    EXPECT_EQ(term->wait_exit(), 0);
}

// The teacher's terminal in front of rostview's tmux, with tmux's mouse
// option on: a client attached from a second tmux's pane, so that bytes sent
// to that pane (keys, SGR mouse reports) pass through tmux as a terminal's
// would. A third class makes a click on row 6 pick it.
class RostviewMouse : public RostviewTerminal {
  protected:
    void SetUp() override {
        tmp.write("sys/CLASSES/T1/KVX3/KVX3.ITM", "1^Chemistry^\r\n");
        tmp.write("sys/CLASSES/T1/KVX3/KVX3.use", student_record("Brown, Ann", "ABROWN"));
        tmp.write("sys/CLASSES/T1/KVX3/S.MNU", "\x81!Lab Notes^R:\\LAB.EXE^%V%G^:LAB\r\n");
        RostviewTerminal::SetUp();
        ASSERT_TRUE(term->wait_for("Highlighted Item 1 of 3")) << term->capture();
        term->set_option("mouse on");
        term->set_option("status off");
        front = std::make_unique<tmux_session>(term->attach_command());
        ASSERT_TRUE(front->wait_for("Current Classes")) << front->capture();
    }

    // An SGR mouse report of the left button at (row, column).
    static std::string left_button(int row, int column, bool press) {
        std::string hex = "1b 5b 3c 30";
        for (char c :
             ";" + std::to_string(column) + ";" + std::to_string(row) + (press ? "M" : "m")) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02x", static_cast<unsigned char>(c));
            hex += byte;
        }
        return hex;
    }
    void click(int row, int column) {
        front->send_bytes(left_button(row, column, true));
        front->send_bytes(left_button(row, column, false));
    }

    std::unique_ptr<tmux_session> front;
};

TEST_F(RostviewMouse, AltKeysBeepAndStayClicksPickAndOpenAClass) {
    const std::string modes = "#{mouse_standard_flag}#{mouse_sgr_flag}";
    EXPECT_EQ(term->pane_format(modes), "11");
    // Alt-A, as the terminal sends it: Esc and "a" at once.
    ASSERT_EQ(front->pane_format("#{window_bell_flag}"), "0");
    front->send_bytes("1b 61");
    for (int i = 0; i < 100 && front->pane_format("#{window_bell_flag}") != "1"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(front->pane_format("#{window_bell_flag}"), "1") << "no tone for Alt-A";
    EXPECT_FALSE(term->wait_exit(std::chrono::milliseconds(300)).has_value());
    EXPECT_THAT(term->capture(), HasSubstr("Highlighted Item 1 of 3"));

    // A click on the third class, then a double click on it.
    click(6, 20);
    ASSERT_TRUE(term->wait_for("Highlighted Item 3 of 3")) << term->capture();
    click(6, 20);
    click(6, 20);
    ASSERT_TRUE(term->wait_for("Students and Programs in Chemistry")) << term->capture();
    EXPECT_THAT(term->capture(), HasSubstr("Brown, Ann"));

    // "[Esc]=Exit" on the key line goes back to the classes; the wheel
    // moves the highlight.
    const std::string screen = term->capture();
    const std::size_t key_line = screen.find("[Esc]=Exit");
    ASSERT_NE(key_line, std::string::npos);
    const int column = static_cast<int>(key_line - screen.rfind('\n', key_line));
    click(24, column + 2);
    ASSERT_TRUE(term->wait_for("Current Classes")) << term->capture();
    front->send_bytes("1b 5b 3c 36 34 3b 32 30 3b 36 4d"); // wheel up over the list
    ASSERT_TRUE(term->wait_for("Highlighted Item 1 of 3")) << term->capture();

    front->send_bytes("1b");
    EXPECT_EQ(term->wait_exit(), 0);
    EXPECT_TRUE(term->terminal_settings_restored());
    EXPECT_EQ(term->pane_format(modes), "00");
}

} // namespace
