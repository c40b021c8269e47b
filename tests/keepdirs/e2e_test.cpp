// keepdirs as users run it: the built program in a real terminal (tmux,
// 80 x 25, a server socket of its own per test), and from a script without a
// terminal.
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ::testing::HasSubstr;
using testing_support::built_program;
using testing_support::shell_quote;
using testing_support::tmux_session;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The rows of the pane (25 unless told), trailing blanks removed.
std::vector<std::string> rows_of(const std::string& capture, std::size_t height = 25) {
    std::vector<std::string> rows;
    std::istringstream in(capture);
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        rows.push_back(line);
    }
    rows.resize(height);
    return rows;
}

class KeepdirsTerminal : public ::testing::Test {
  protected:
    // Runs keepdirs in a fresh 80 x 25 terminal with TV: on the temporary
    // directory.
    void start(const std::string& args) {
        term = std::make_unique<tmux_session>(
            "cd " + shell_quote(tmp.str()) + " && NW_VOLUMES=" + shell_quote("TV=" + tmp.str()) +
            " " + shell_quote(built_program("keepdirs")) + " " + args);
    }

    // As a user runs it at a prompt: the shell first prints `before`, and
    // after keepdirs ends it writes its prompt "prompt$".
    // The terminal is `width` x `height`.
    void start_in_shell(const std::string& before, const std::string& args, int width = 80,
                        int height = 25) {
        term = std::make_unique<tmux_session>(
            "cd " + shell_quote(tmp.str()) + " && " + before + "; NW_VOLUMES=" +
                shell_quote("TV=" + tmp.str()) + " " + shell_quote(built_program("keepdirs")) +
                " " + args + "; s=$?; printf 'prompt$'; (exit $s)",
            std::vector<std::pair<std::string, std::string>>{}, width, height);
    }

    // The row of the prompt, -1 when it is not shown.
    static int prompt_row(const std::vector<std::string>& rows) {
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            if (rows[i].starts_with("prompt$")) return i;
        return -1;
    }

    testing_support::temp_dir tmp;
    std::unique_ptr<tmux_session> term;
};

// The command-line errors go below the shell's own lines, which stay, in the
// terminal's own colours; from the bottom row the terminal scrolls them up.
TEST_F(KeepdirsTerminal, ArgumentErrorsFollowTheShellsLines) {
    struct row {
        const char* args;
        std::vector<std::string> errors;
    };
    const std::string format = "error: the format of the arguments is incorrect";
    const std::string operation = "error: must specify an operation (add or remove)";
    const row cases[] = {
        {"", {operation}},
        {"/A /R", {"error: irrelevent to add & delete the same file"}},
        {"/A /Q", {format}},
        {"/A /D", {format}},
        {"A /R /A", {"error: backslash missing from the command argument", operation}},
        {"/Z /A /Fx /d", {format, format, format}},
    };
    for (const bool at_bottom : {false, true}) {
        for (const row& c : cases) {
            SCOPED_TRACE(testing::Message() << (at_bottom ? "bottom row: " : "top: ") << c.args);
            // 30 lines leave the cursor on the bottom row of 25.
            const int lines = at_bottom ? 30 : 3;
            start_in_shell("seq " + std::to_string(lines), c.args);
            ASSERT_EQ(term->wait_exit(), 1);
            auto rows = rows_of(term->capture());
            const int n = static_cast<int>(c.errors.size());
            // Every line the shell and keepdirs wrote, oldest first.
            std::vector<std::string> expected;
            for (int i = 1; i <= lines; ++i)
                expected.push_back(std::to_string(i));
            expected.insert(expected.end(), c.errors.begin(), c.errors.end());
            expected.push_back("prompt$");
            const int shown = std::min(25, lines + n + 1);
            const std::vector<std::string> last(expected.end() - shown, expected.end());
            EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + shown), last)
                << term->capture();
            EXPECT_EQ(term->capture(true).find('\x1b'), std::string::npos)
                << "the terminal's own colours: " << term->capture(true);
        }
    }
}

// What the user types before keepdirs ends stays the shell's: a run that
// only writes its errors leaves the terminal's input alone (no raw mode, no
// question to the terminal, nothing read), so the typed command runs next.
TEST_F(KeepdirsTerminal, KeysTypedAheadReachTheShell) {
    const std::string sent = (tmp.path() / "sent.bin").string();
    term = std::make_unique<tmux_session>("sleep 1; NW_VOLUMES=" + shell_quote("TV=" + tmp.str()) +
                                          " " + shell_quote(built_program("keepdirs")) +
                                          " /Q; IFS= read -r typed; eval \"$typed\"");
    term->record_output(sent);
    term->send_text("echo typed-ahead");
    term->send_keys("Enter");
    ASSERT_EQ(term->wait_exit(), 0) << "the shell never got the line: " << term->capture();
    const auto rows = rows_of(term->capture());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "typed-ahead"), rows.end()) << term->capture();
    std::ifstream in(sent, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_THAT(bytes, HasSubstr("error: the format of the arguments is incorrect"));
    EXPECT_THAT(bytes, ::testing::Not(HasSubstr("\x1b[6n"))) << "no question to the terminal";
    EXPECT_THAT(bytes, ::testing::Not(HasSubstr("\x1b="))) << "the keypad's mode is the user's";
}

TEST_F(KeepdirsTerminal, ValidRunClearsAndThePromptFollowsTheCounts) {
    tmp.mkdir("tree/a");
    start_in_shell("seq 40", "/A /D=TV:tree");
    ASSERT_EQ(term->wait_exit(), 0);
    auto rows = rows_of(term->capture());
    EXPECT_EQ(rows[0], "Creating zero byte files to preserve directories during TAPE BACKUP");
    EXPECT_EQ(rows[2], "# of directories processed  :  1");
    EXPECT_EQ(rows[3], "# of zero byte files created:  1");
    EXPECT_EQ(prompt_row(rows), 5) << term->capture();
    EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("40"))) << "the screen is cleared";
    EXPECT_EQ(term->capture(true).find('\x1b'), std::string::npos)
        << "the terminal's own colours: " << term->capture(true);
}

// After every end the prompt comes below what keepdirs wrote last.
TEST_F(KeepdirsTerminal, PromptFollowsTheLastOutput) {
    const std::string long_dir = "TV:" + std::string(60, 'd');
    start_in_shell("seq 5", "/A /D=" + long_dir);
    ASSERT_EQ(term->wait_exit(), 1);
    auto rows = rows_of(term->capture());
    EXPECT_EQ(rows[8], "error: path is too long");
    EXPECT_EQ(rows[10], long_dir + "\\*.*");
    EXPECT_EQ(prompt_row(rows), 12) << term->capture();

    start_in_shell("seq 5", "/A /D=TV:missing");
    ASSERT_TRUE(term->wait_for("Press [Esc] to continue."));
    term->send_keys("Escape");
    ASSERT_EQ(term->wait_exit(), 1);
    // The box's screen is put back, the cursor below row 9.
    EXPECT_EQ(prompt_row(rows_of(term->capture())), 10) << term->capture();

    start_in_shell("seq 5", "/A /D=TV:missing");
    ASSERT_TRUE(term->wait_for("Press [Esc] to continue."));
    term->send_keys("C-c");
    ASSERT_TRUE(term->wait_for("Press any key"));
    term->send_keys("q");
    ASSERT_EQ(term->wait_exit(), 3);
    rows = rows_of(term->capture());
    int press = -1;
    for (int i = 0; i < 25; ++i)
        if (rows[i].starts_with("Press any key")) press = i;
    ASSERT_GE(press, 0) << term->capture();
    EXPECT_EQ(prompt_row(rows), press + 1) << term->capture();
}

// The window a person opens: at 80 x 24 the picture fits whole, a larger
// one shows it centred (the prompt then starts at the left edge below it),
// and one too small for it shows a request to enlarge it while keepdirs
// works, then the heading and counts as plain lines in its place. A copy
// error box that could not be seen is written as its text and waits for no
// key; one that is seen waits for Esc at every size.
TEST_F(KeepdirsTerminal, OutputStandsInTheTerminalAtEverySize) {
    struct row {
        int width, height;
        bool picture_shown;
    };
    const row sizes[] = {{80, 24, true}, {72, 20, false}, {120, 40, true}};
    tmp.mkdir("tree/a");
    tmp.mkdir("tree/b/c");
    tmp.write("tree/d/x.txt", "x");
    for (const row& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        const int top = std::max(0, (size.height - 25) / 2);
        const std::string left(static_cast<std::size_t>(std::max(0, (size.width - 80) / 2)), ' ');
        const auto height = static_cast<std::size_t>(size.height);
        for (const char* dir : {"a", "b/c"})
            fs::remove(tmp.path() / "tree" / dir / "filler.@@@");

        start_in_shell("seq 50", "/A /D=TV:tree", size.width, size.height);
        ASSERT_EQ(term->wait_exit(), 0) << term->capture();
        auto rows = rows_of(term->capture(), height);
        EXPECT_EQ(rows[top],
                  left + "Creating zero byte files to preserve directories during TAPE BACKUP")
            << term->capture();
        EXPECT_EQ(rows[top + 2], left + "# of directories processed  :  4");
        EXPECT_EQ(rows[top + 3], left + "# of zero byte files created:  2");
        // Two rows below the count written last (the directories).
        EXPECT_EQ(prompt_row(rows), top + 4) << term->capture();
        EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("Please make")));
        EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("50"))) << "the screen is cleared";
        EXPECT_TRUE(term->terminal_settings_restored());

        start_in_shell("seq 5", "/A /D=TV:missing", size.width, size.height);
        if (size.picture_shown) {
            ASSERT_TRUE(term->wait_for("Press [Esc] to continue.")) << term->capture();
            EXPECT_FALSE(term->wait_exit(300ms)) << "the box waits for Esc";
            term->send_keys("Escape");
        }
        ASSERT_EQ(term->wait_exit(), 1) << term->capture();
        rows = rows_of(term->capture(), height);
        if (!size.picture_shown) {
            EXPECT_TRUE(rows[0].starts_with("Creating zero byte files")) << term->capture();
            EXPECT_EQ(rows[8], "Error !") << term->capture();
            EXPECT_THAT(term->capture(), HasSubstr("with 'VolInfo'"));
            EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("Press [Esc]")));
            EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("Please make")));
        }
        EXPECT_GT(prompt_row(rows), top + 8) << term->capture();
    }
}

TEST_F(KeepdirsTerminal, HeadingCountersAndClosingLines) {
    tmp.mkdir("tree/a");
    tmp.mkdir("tree/b/c");
    tmp.write("tree/d/x.txt", "x");
    start("/A /D=TV:tree");
    ASSERT_EQ(term->wait_exit(), 0);
    auto rows = rows_of(term->capture());
    EXPECT_EQ(rows[0], "Creating zero byte files to preserve directories during TAPE BACKUP");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "# of directories processed  :  4");
    EXPECT_EQ(rows[3], "# of zero byte files created:  2");
    EXPECT_TRUE(fs::exists(tmp.path() / "tree/a/filler.@@@"));
    EXPECT_TRUE(fs::exists(tmp.path() / "tree/b/c/filler.@@@"));
    EXPECT_TRUE(term->terminal_settings_restored());
}

TEST_F(KeepdirsTerminal, ArgumentErrorsAtTheCursor) {
    start("/Z /A /R");
    ASSERT_EQ(term->wait_exit(), 1);
    auto rows = rows_of(term->capture());
    EXPECT_EQ(rows[0], "error: the format of the arguments is incorrect");
    EXPECT_EQ(rows[1], "error: irrelevent to add & delete the same file");
    EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("TAPE BACKUP")));
}

TEST_F(KeepdirsTerminal, CopyErrorBoxClosesOnlyOnEsc) {
    start("/A /D=TV:missing");
    ASSERT_TRUE(term->wait_for("Press [Esc] to continue."));
    EXPECT_THAT(term->capture(), HasSubstr("Error !"));
    EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("TAPE BACKUP")));
    term->send_keys("x Enter F1");
    EXPECT_FALSE(term->wait_exit(1s)) << "only Esc closes the box";
    EXPECT_THAT(term->capture(), HasSubstr("Press [Esc] to continue."));
    term->send_keys("Escape");
    ASSERT_EQ(term->wait_exit(), 1);
    EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("Error !")));
    EXPECT_FALSE(fs::exists(tmp.path() / "missing"));
}

TEST_F(KeepdirsTerminal, CtrlCEndsWithBreakIn) {
    start("/A /D=TV:missing");
    ASSERT_TRUE(term->wait_for("Press [Esc] to continue."));
    term->send_keys("C-c");
    ASSERT_TRUE(term->wait_for("Press any key"));
    auto rows = rows_of(term->capture());
    int at = -1;
    for (int i = 0; i < 24; ++i)
        if (rows[i].find("Break in ") != std::string::npos) at = i;
    ASSERT_GE(at, 0) << term->capture();
    // Written through the teletype over what the screen holds (the box).
    EXPECT_TRUE(rows[at].starts_with("Break in This Program")) << rows[at];
    EXPECT_TRUE(rows[at + 1].starts_with("Press any key")) << rows[at + 1];
    EXPECT_FALSE(term->wait_exit(500ms)) << "the message waits for a key";
    term->send_keys("q");
    EXPECT_EQ(term->wait_exit(), 3);
    EXPECT_TRUE(term->terminal_settings_restored());
}

// From a backup script or cron: no controlling terminal, output to a file.
TEST(KeepdirsWithoutTerminal, PlainLinesAndNoKeyWait) {
    testing_support::temp_dir tmp;
    tmp.mkdir("tree/a");
    tmp.write("tree/b/x.txt", "x");
    const std::string out = (tmp.path() / "out.log").string();
    // Output to the log file, or through a pipe into it.
    auto run = [&](const std::string& args, bool through_pipe = false) {
        const std::string to_log = through_pipe ? " 2>&1 < /dev/null | cat > '" + out + "'"
                                                : " > '" + out + "' 2>&1 < /dev/null";
        std::string cmd = "cd '" + tmp.str() + "' && NW_VOLUMES='TV=" + tmp.str() +
                          "' timeout 20 setsid -w '" + built_program("keepdirs") + "' " + args +
                          to_log;
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    auto log = [&] {
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    EXPECT_EQ(run("/A /D=TV:tree"), 0);
    EXPECT_EQ(log(), "Creating zero byte files to preserve directories during TAPE BACKUP\n"
                     "\n"
                     "# of directories processed  :  2\n"
                     "# of zero byte files created:  1\n");
    EXPECT_TRUE(fs::exists(tmp.path() / "tree/a/filler.@@@"));

    EXPECT_EQ(run("/A /D=TV:missing"), 1) << "the copy error box does not wait";
    EXPECT_THAT(log(), HasSubstr("\nError !\nAn error occurred copying the 0 byte files"));
    EXPECT_THAT(log(), ::testing::Not(HasSubstr("\x1b")));

    EXPECT_EQ(run("/R"), 0) << "the current directory by default";
    EXPECT_THAT(log(), HasSubstr("# of zero byte files removed:  1\n"));
    EXPECT_FALSE(fs::exists(tmp.path() / "tree/a/filler.@@@"));

    EXPECT_EQ(run("/A", true), 0);
    EXPECT_THAT(log(), HasSubstr("# of zero byte files created:  1\n"))
        << "a pipe is no terminal either";
}

} // namespace
