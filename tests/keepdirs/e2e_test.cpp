// keepdirs as users run it: the built program in a real terminal (tmux,
// 80 x 25, a server socket of its own per test), and from a script without a
// terminal.
#include "tests/support/built_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// The directory count line of a log.
std::string count_text(int directories) {
    return "# of directories processed  :  " + std::to_string(directories) + "\n";
}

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
        // The paths are quoted but `args` goes into the command as it is, so the shell splits it
        // into words. NW_VOLUMES is set for the keepdirs process alone.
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

    // Declared before `term` and so destroyed after it: the session object is gone before the
    // directory its program works in.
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
    // An argument without a slash ends the parsing: in "A /R /A" neither operation is seen, so the
    // missing operation is reported too. A bad option with a slash does not end it, so the last
    // row gives three format errors.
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
            // The prompt adds one line to the numbers and errors. With one error, 3 lines give 3 +
            // 1 + 1 = 5 rows, all shown. 30 lines give 32, of which the last 25 stay on the pane,
            // so its top row is "8".
            const int shown = std::min(25, lines + n + 1);
            const std::vector<std::string> last(expected.end() - shown, expected.end());
            EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + shown), last)
                << term->capture();
            // An escape byte in this form of the capture would mean that some cell has colours or
            // attributes set.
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
    // The sleep leaves time to type the line before keepdirs starts. After keepdirs, `read` takes
    // whatever input is left and `eval` runs it, so the session ends with the status of the typed
    // echo, 0, and not with that of the failed /Q run.
    term = std::make_unique<tmux_session>("sleep 1; NW_VOLUMES=" + shell_quote("TV=" + tmp.str()) +
                                          " " + shell_quote(built_program("keepdirs")) +
                                          " /Q; IFS= read -r typed; eval \"$typed\"");
    // Recording has to begin during the sleep, before keepdirs writes its first byte. The recorded
    // bytes are needed because a request to the terminal leaves no trace in the captured picture.
    term->record_output(sent);
    term->send_text("echo typed-ahead");
    term->send_keys("Enter");
    ASSERT_EQ(term->wait_exit(), 0) << "the shell never got the line: " << term->capture();
    const auto rows = rows_of(term->capture());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "typed-ahead"), rows.end()) << term->capture();
    std::ifstream in(sent, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    EXPECT_THAT(bytes, HasSubstr("error: the format of the arguments is incorrect"));
    // ESC [6n asks the terminal for the cursor position. The answer would arrive as input, in the
    // middle of what the user typed.
    EXPECT_THAT(bytes, ::testing::Not(HasSubstr("\x1b[6n"))) << "no question to the terminal";
    EXPECT_THAT(bytes, ::testing::Not(HasSubstr("\x1b="))) << "the keypad's mode is the user's";
}

TEST_F(KeepdirsTerminal, ValidRunClearsAndThePromptFollowsTheCounts) {
    tmp.mkdir("tree/a");
    // 40 lines fill the 25 rows, so anything the run failed to clear would still show. The
    // heading, a blank row and two counters take rows 0 to 3, row 4 stays blank and the prompt is
    // on row 5.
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
    // 63 characters, and 67 with the "\*.*" that the message adds. This fits one row of 80
    // columns, so the path takes row 10 alone and the prompt's row can be given as a fixed number.
    const std::string long_dir = "TV:" + std::string(60, 'd');
    start_in_shell("seq 5", "/A /D=" + long_dir);
    ASSERT_EQ(term->wait_exit(), 1);
    auto rows = rows_of(term->capture());
    EXPECT_EQ(rows[8], "error: path is too long");
    EXPECT_EQ(rows[10], long_dir + "\\*.*");
    EXPECT_EQ(prompt_row(rows), 12) << term->capture();

    // The new session is built before the assignment destroys the old one, so the two exist side
    // by side for a moment.
    start_in_shell("seq 5", "/A /D=TV:missing");
    ASSERT_TRUE(term->wait_for("Press [Esc] to continue."));
    term->send_keys("Escape");
    ASSERT_EQ(term->wait_exit(), 1);
    // The box's screen is put back, the cursor below row 9.
    EXPECT_EQ(prompt_row(rows_of(term->capture())), 10) << term->capture();

    // The same box again, now left with Ctrl-C: the break message waits for a key, and the status
    // is 3 instead of 1.
    start_in_shell("seq 5", "/A /D=TV:missing");
    ASSERT_TRUE(term->wait_for("Press [Esc] to continue."));
    term->send_keys("C-c");
    ASSERT_TRUE(term->wait_for("Press any key"));
    term->send_keys("q");
    ASSERT_EQ(term->wait_exit(), 3);
    rows = rows_of(term->capture());
    int press = -1;
    // Without a break in the loop the lowest matching row wins, which is the one the prompt has to
    // follow.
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
        // Two rows below the count written last: the directories' or the
        // fillers', as the host lists the tree's directories.
        EXPECT_THAT(prompt_row(rows), ::testing::AnyOf(top + 4, top + 5)) << term->capture();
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
    // Four directories lie below the start: a, b, b/c and d. The start itself is not counted. Only
    // a and b/c get a file, since b holds a directory and d already holds x.txt.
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
    // No shell output comes first here, so the cursor is at the top and the errors take rows 0 and
    // 1. The heading must not appear, because the run ends before any directory work.
    start("/Z /A /R");
    ASSERT_EQ(term->wait_exit(), 1);
    auto rows = rows_of(term->capture());
    EXPECT_EQ(rows[0], "error: the format of the arguments is incorrect");
    EXPECT_EQ(rows[1], "error: irrelevent to add & delete the same file");
    EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("TAPE BACKUP")));
}

TEST_F(KeepdirsTerminal, CopyErrorBoxClosesOnlyOnEsc) {
    start("/A /D=TV:missing");
    // Keys are sent only after the prompt is on the screen, so they reach the box and not the
    // program's start.
    ASSERT_TRUE(term->wait_for("Press [Esc] to continue."));
    EXPECT_THAT(term->capture(), HasSubstr("Error !"));
    EXPECT_THAT(term->capture(), ::testing::Not(HasSubstr("TAPE BACKUP")));
    term->send_keys("x Enter F1");
    // False means the program was still running when the second was over.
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
    // Stops at row 23 because the row after the match is read below; a match on row 24 would make
    // that read run past the end.
    for (int i = 0; i < 24; ++i)
        if (rows[i].find("Break in ") != std::string::npos) at = i;
    // Has to be an ASSERT: going on with -1 would index outside the rows.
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
        // The order of the redirections matters: the file or the pipe is standard output before
        // 2>&1 copies it, so errors land in the log as well. With the pipe, the status is that of
        // cat, and the log shows what keepdirs did.
        const std::string to_log = through_pipe ? " 2>&1 < /dev/null | cat > '" + out + "'"
                                                : " > '" + out + "' 2>&1 < /dev/null";
        // setsid runs keepdirs in a new session, which has no controlling terminal, and -w makes
        // it wait and hand on the status. If keepdirs waited for a key, timeout would end it after
        // 20 seconds with a status that none of the checks expect.
        std::string cmd = "cd '" + tmp.str() + "' && NW_VOLUMES='TV=" + tmp.str() +
                          "' timeout 20 setsid -w '" + built_program("keepdirs") + "' " + args +
                          to_log;
        int rc = std::system(cmd.c_str());
        // -1 stands for a shell that did not exit normally and equals none of the expected
        // statuses.
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    // Each run truncates the file, so this is the output of the latest run only.
    auto log = [&] {
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    // The runs build on each other: this one creates tree/a/filler.@@@, /R finds and removes it,
    // and the last /A creates it again. Changing their order changes the counts.
    EXPECT_EQ(run("/A /D=TV:tree"), 0);
    EXPECT_EQ(log(), "Creating zero byte files to preserve directories during TAPE BACKUP\n"
                     "\n"
                     "# of directories processed  :  2\n"
                     "# of zero byte files created:  1\n");
    EXPECT_TRUE(fs::exists(tmp.path() / "tree/a/filler.@@@"));

    EXPECT_EQ(run("/A /D=TV:missing"), 1) << "the copy error box does not wait";
    EXPECT_THAT(log(), HasSubstr("\nError !\nAn error occurred copying the 0 byte files"));
    EXPECT_THAT(log(), ::testing::Not(HasSubstr("\x1b")));

    // Without /D the walk starts in the temporary directory, where the command's cd has gone, and
    // reaches tree/a from there.
    EXPECT_EQ(run("/R"), 0) << "the current directory by default";
    EXPECT_THAT(log(), HasSubstr("# of zero byte files removed:  1\n"));
    EXPECT_FALSE(fs::exists(tmp.path() / "tree/a/filler.@@@"));

    EXPECT_EQ(run("/A", true), 0);
    EXPECT_THAT(log(), HasSubstr("# of zero byte files created:  1\n"))
        << "a pipe is no terminal either";
}

// A directory read that fails (a lost or failing file server: EIO,
// ENOTCONN, ESTALE, ETIMEDOUT) is no empty directory: the walk stops with its
// error line and status 1, for the add and the remove operation alike, and
// nothing is created or removed after it. The failure is the host's own,
// injected into the program's n-th directory read by strace: the first is
// the start directory's listing, the second the first subdirectory's.
TEST(KeepdirsWithoutTerminal, FailedDirectoryReadEndsTheWalkWithAnError) {
    if (std::system("strace -o /dev/null true > /dev/null 2>&1") != 0) {
        if (std::getenv("CI")) FAIL() << "CI is set, but strace cannot trace here";
        GTEST_SKIP() << "strace is missing or may not trace here";
    }
    testing_support::temp_dir tmp;
    for (const char* dir : {"tree/a/deep", "tree/b", "tree/c"})
        tmp.mkdir(dir);
    tmp.write("tree/b/filler.@@@", "");
    tmp.write("tree/a/deep/filler.@@@", "");
    tmp.write("tree/c/data.txt", "x");
    const auto before_listing = [&] {
        std::set<std::string> lines;
        for (const auto& e : fs::recursive_directory_iterator(tmp.path() / "tree"))
            lines.insert(e.path().lexically_relative(tmp.path()).string());
        return lines;
    };
    const auto before = before_listing();
    const std::string out = (tmp.path() / "out.log").string();
    struct row {
        const char* op;
        const char* error;
        int read;
        const char* shown; // the pattern of the failed search, "" for a subdirectory's
    } const rows[] = {
        {"/R", "EIO", 1, "TV:tree\\*.*"},
        {"/A", "ENOTCONN", 1, "TV:tree\\*.*"},
        {"/R", "ESTALE", 2, ""},
        {"/A", "ETIMEDOUT", 2, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.op << " " << r.error << " at read " << r.read);
        // The leak checker of a sanitizer build cannot work under a tracer.
        const std::string cmd =
            "cd '" + tmp.str() + "' && NW_VOLUMES='TV=" + tmp.str() +
            "' ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\"" +
            " timeout 20 strace -o /dev/null -e trace=getdents64 -e inject=getdents64:error=" +
            r.error + ":when=" + std::to_string(r.read) + " '" + built_program("keepdirs") + "' " +
            r.op + " /D=TV:tree > '" + out + "' 2>&1 < /dev/null";
        const int rc = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, 1);
        std::ifstream in(out, std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), {});
        const std::string message = "error: failed in the process of searching the directory\n\n";
        if (*r.shown) {
            EXPECT_THAT(log, HasSubstr(message + r.shown + "\n")) << log;
        } else {
            // The first subdirectory the host lists: a, b or c.
            const std::size_t at = log.find(message + "TV:tree\\");
            ASSERT_NE(at, std::string::npos) << log;
            const std::string shown =
                log.substr(at + message.size(), std::string_view("TV:tree\\a\\*.*\n").size());
            EXPECT_THAT(shown, ::testing::AnyOf("TV:tree\\a\\*.*\n", "TV:tree\\b\\*.*\n",
                                                "TV:tree\\c\\*.*\n"));
        }
        EXPECT_THAT(log, HasSubstr(" files " + std::string(r.op[1] == 'A' ? "created" : "removed") +
                                   ":  0\n"));
        EXPECT_EQ(before_listing(), before) << "nothing is created or removed after the error";
    }
}

// Ctrl-C while keepdirs writes its log (`keepdirs /A > log`), from a
// terminal or from a script without one: the run ends with status 3 at
// once, without a key wait, and the log holds the heading, the counts so far
// (the filler files on disk) and the Break message.
TEST(KeepdirsRedirected, CtrlCPutsTheCountsAndTheBreakMessageIntoTheLog) {
    constexpr int leaves = 20000;
    testing_support::temp_dir tmp;
    for (int i = 0; i < leaves; ++i)
        fs::create_directories(tmp.path() / "tree" / std::to_string(i));
    // Leaves spread over the tree: one of them gets its filler soon after
    // the walk begins, whatever order the directory lists them in.
    std::vector<fs::path> probes;
    for (int i = 0; i < leaves; i += leaves / 200)
        probes.push_back(tmp.path() / "tree" / std::to_string(i) / "filler.@@@");
    auto walk_has_begun = [&] {
        const auto give_up = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < give_up) {
            for (const auto& p : probes)
                if (fs::exists(p)) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    };
    const std::string log_path = (tmp.path() / "keepdirs.log").string();
    const std::string program = built_program("keepdirs");

    for (const bool in_terminal : {true, false}) {
        SCOPED_TRACE(in_terminal ? "in a terminal" : "without a terminal");
        for (int i = 0; i < leaves; ++i)
            fs::remove(tmp.path() / "tree" / std::to_string(i) / "filler.@@@");
        fs::remove(log_path);
        std::optional<int> status;
        if (in_terminal) {
            tmux_session term("cd " + shell_quote(tmp.str()) +
                              " && NW_VOLUMES=" + shell_quote("TV=" + tmp.str()) + " " +
                              shell_quote(program) + " /A /D=TV:tree > " + shell_quote(log_path));
            ASSERT_TRUE(walk_has_begun());
            term.send_keys("C-c");
            status = term.wait_exit();
            EXPECT_TRUE(term.terminal_settings_restored());
            EXPECT_THAT(term.capture(), ::testing::Not(HasSubstr("Break in")))
                << "the message is the log's";
        } else {
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                ::setsid();
                const std::string volumes = "NW_VOLUMES=TV=" + tmp.str();
                const std::string line = "cd " + shell_quote(tmp.str()) + " && " + volumes +
                                         " exec " + shell_quote(program) +
                                         " /A /D=TV:tree < /dev/null > " + shell_quote(log_path);
                ::execl("/bin/sh", "sh", "-c", line.c_str(), static_cast<char*>(nullptr));
                ::_exit(127);
            }
            const bool begun = walk_has_begun();
            ::kill(pid, SIGINT);
            int raw = 0;
            const auto give_up = std::chrono::steady_clock::now() + 10s;
            pid_t done = 0;
            while ((done = ::waitpid(pid, &raw, WNOHANG)) == 0 &&
                   std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(10ms);
            if (done == 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &raw, 0);
            }
            ASSERT_TRUE(begun);
            ASSERT_EQ(done, pid) << "keepdirs did not end";
            if (WIFEXITED(raw)) status = WEXITSTATUS(raw);
        }
        EXPECT_EQ(status, 3);
        int fillers = 0;
        for (int i = 0; i < leaves; ++i)
            fillers += fs::exists(tmp.path() / "tree" / std::to_string(i) / "filler.@@@");
        EXPECT_GT(fillers, 0);
        EXPECT_LT(fillers, leaves) << "the walk stopped part way";
        std::ifstream in(log_path, std::ios::binary);
        const std::string log((std::istreambuf_iterator<char>(in)), {});
        // Each filler is counted as its directory is, so the two counts
        // stand at the same figure, or the directories one ahead.
        const std::string head =
            "Creating zero byte files to preserve directories during TAPE BACKUP\n\n";
        const std::string tail = "# of zero byte files created:  " + std::to_string(fillers) +
                                 "\n\nBreak in This Program\n";
        EXPECT_TRUE(log == head + count_text(fillers) + tail ||
                    log == head + count_text(fillers + 1) + tail)
            << log;
    }
}

} // namespace
