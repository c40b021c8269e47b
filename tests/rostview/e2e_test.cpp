// rostview as a teacher runs it: the built program in a real terminal (tmux,
// 80 x 25, a server of its own per test) on a small class tree, with H:
// mapped to a folder and the printer writing to a file.
#include "tests/support/built_program.h"
#include "tests/support/class_records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// The pane's rows (trailing blanks kept as tmux gives them).
std::vector<std::string> pane_rows(const std::string& capture) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = capture.find('\n', start)) != std::string::npos; start = end + 1)
        rows.push_back(capture.substr(start, end - start));
    return rows;
}

// The text of a row from `column` (0-based) on, `width` cells of it; a row
// that ends early is padded with blanks.
std::string cells_of(const std::string& row, std::size_t column, std::size_t width) {
    // Columns are characters: the frame's glyphs are several bytes each.
    std::size_t at = 0;
    for (std::size_t c = 0; c < column && at < row.size(); ++c) {
        do
            ++at;
        while (at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80);
    }
    std::string text;
    std::size_t taken = 0;
    for (; taken < width && at < row.size(); ++taken) {
        do
            text += row[at++];
        while (at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80);
    }
    return text + std::string(width - taken, ' ');
}

// The window a person opens, at its size: 80 x 24 shows the picture's rows
// 1-24 (every list row and the key line, all but the frame's bottom edge),
// a larger one the whole picture centred in the terminal's own colours, and
// one too small a request to enlarge it, while keys typed are not acted on;
// the picture comes back when the terminal is large enough.
TEST_F(RostviewTerminal, PictureAtEachTerminalSize) {
    ASSERT_TRUE(term->wait_for("Highlighted Item 1 of 2")) << term->capture();
    const std::vector<std::string> picture = pane_rows(term->capture());
    ASSERT_EQ(picture.size(), 25u) << term->capture();
    struct row {
        int width, height;
    };
    for (const row size : {row{80, 24}, row{120, 40}, row{81, 26}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        tmux_session sized(command, {}, size.width, size.height);
        ASSERT_TRUE(sized.wait_for("Highlighted Item 1 of 2")) << sized.capture();
        const std::vector<std::string> rows = pane_rows(sized.capture());
        const int top = std::max(0, (size.height - 25) / 2);
        const auto left = static_cast<std::size_t>(std::max(0, (size.width - 80) / 2));
        const int shown = std::min(25, size.height);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(size.height));
        for (int r = 0; r < size.height; ++r) {
            const bool in_picture = r >= top && r < top + shown;
            const std::string expected =
                std::string(left, ' ') + (in_picture ? picture[r - top] : std::string(80, ' ')) +
                std::string(static_cast<std::size_t>(size.width) - left - 80, ' ');
            EXPECT_EQ(cells_of(rows[r], 0, static_cast<std::size_t>(size.width)), expected)
                << "row " << r + 1;
        }
        // The surround has no attributes of its own.
        const std::vector<std::string> coloured = pane_rows(sized.capture(true));
        if (top > 0) {
            EXPECT_EQ(coloured[0].find('\x1b'), std::string::npos) << coloured[0];
        }
        if (left > 0) {
            EXPECT_TRUE(coloured[static_cast<std::size_t>(top)].starts_with(std::string(left, ' ')))
                << coloured[static_cast<std::size_t>(top)];
        }
        sized.send_keys("Escape");
        EXPECT_EQ(sized.wait_exit(), 0);
        EXPECT_TRUE(sized.terminal_settings_restored());
    }

    tmux_session small(command, {}, 72, 20);
    ASSERT_TRUE(small.wait_for("at least 80 x 24 characters")) << small.capture();
    EXPECT_THAT(small.capture(), HasSubstr("Ctrl-C to leave the program."));
    small.send_keys("Down");
    small.send_keys("Escape");
    EXPECT_FALSE(small.wait_exit(std::chrono::milliseconds(500)).has_value())
        << "Esc typed unseen ended the program";
    small.resize(80, 24);
    ASSERT_TRUE(small.wait_for("Highlighted Item 1 of 2")) << "Down typed unseen moved it:\n"
                                                           << small.capture();
    small.resize(60, 30);
    ASSERT_TRUE(small.wait_for("now 60 x 30")) << small.capture();
    // Elsewhere rostview never acts on Ctrl-C; under the request it leaves,
    // as an interrupt ends a command.
    small.send_keys("C-c");
    EXPECT_EQ(small.wait_exit(), 128 + 2) << "Ctrl-C leaves";
    EXPECT_TRUE(small.terminal_settings_restored());
}

// On the alternate screen a smaller terminal is asked, once, to become
// 80 x 25; a terminal that stays as it is (tmux) is not asked again and is
// not resized at the end. A larger one is never asked.
TEST_F(RostviewTerminal, SmallerTerminalIsAskedOnceToGrow) {
    const std::string ask = "\x1b[8;25;80t";
    struct row {
        int width, height;
        std::size_t asked;
    };
    for (const row size : {row{80, 24, 1}, row{72, 20, 1}, row{120, 40, 0}, row{80, 25, 0}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const std::string sent = (tmp.path() / "sent.bin").string();
        fs::remove(sent);
        tmux_session sized("sleep 0.3; " + command, {}, size.width, size.height);
        sized.record_output(sent);
        const bool fits = size.width >= 80 && size.height >= 24;
        ASSERT_TRUE(sized.wait_for(fits ? "Highlighted Item 1 of 2" : "Please make"))
            << sized.capture();
        sized.send_keys(fits ? "Escape" : "C-c");
        EXPECT_TRUE(sized.wait_exit().has_value());
        std::ifstream in(sent, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::size_t count = 0;
        for (std::size_t at = bytes.find(ask); at != std::string::npos;
             at = bytes.find(ask, at + 1))
            ++count;
        EXPECT_EQ(count, size.asked);
        EXPECT_EQ(bytes.find("\x1b[8;" + std::to_string(size.height)), std::string::npos)
            << "the size it kept is not sent back";
    }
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

// In a larger terminal clicks land on the centred picture's cells: a click
// on the third class picks it, one beside the picture hits nothing, and the
// key line's "[Esc]=Exit" ends the program.
TEST_F(RostviewMouse, ClicksOnTheCentredPicture) {
    tmux_session big(command, {}, 120, 40);
    ASSERT_TRUE(big.wait_for("Highlighted Item 1 of 3")) << big.capture();
    big.set_option("mouse on");
    big.set_option("status off");
    tmux_session big_front(big.attach_command(), {}, 120, 40);
    ASSERT_TRUE(big_front.wait_for("Current Classes")) << big_front.capture();
    ASSERT_EQ(big.pane_format("#{pane_width} x #{pane_height}"), "120 x 40");
    auto click_at = [&](int row, int column) {
        big_front.send_bytes(left_button(row, column, true));
        big_front.send_bytes(left_button(row, column, false));
    };
    // The picture's top left cell is the terminal's row 8, column 21.
    click_at(7 + 6, 20 + 20);
    ASSERT_TRUE(big.wait_for("Highlighted Item 3 of 3")) << big.capture();
    // Row 4 of the picture, but left of it: no class.
    click_at(7 + 4, 10);
    click_at(7 + 4, 105);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_THAT(big.capture(), HasSubstr("Highlighted Item 3 of 3"));
    click_at(7 + 4, 20 + 20);
    ASSERT_TRUE(big.wait_for("Highlighted Item 1 of 3")) << big.capture();

    const std::string screen = big.capture();
    const std::size_t key_line = screen.find("[Esc]=Exit");
    ASSERT_NE(key_line, std::string::npos);
    std::size_t line_start = screen.rfind('\n', key_line) + 1;
    // Columns are characters; the frame's left edge is one of several bytes.
    const std::string before = screen.substr(line_start, key_line - line_start);
    int column = 0;
    for (unsigned char c : before)
        column += (c & 0xC0) != 0x80;
    click_at(7 + 24, column + 2);
    EXPECT_EQ(big.wait_exit(), 0) << big.capture();
}

} // namespace
