// keepdirs as users run it: the built program in a real terminal (tmux,
// 80 x 25, a server socket of its own per test), and from a script without a
// terminal.
#include "tests/keepdirs/tmux_pane.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ::testing::HasSubstr;
using keepdirs_testing::tmux_pane;
namespace fs = std::filesystem;

std::string keepdirs_bin() {
    const char* dir = std::getenv("KVX_BIN_DIR");
    return std::string(dir ? dir : ".") + "/keepdirs";
}

class KeepdirsTerminal : public ::testing::Test {
  protected:
    // Runs keepdirs in the pane with TV: on the temporary directory; the
    // shell then writes "status=N" below what keepdirs left on the screen.
    void start(const std::string& args) {
        pane.start("cd '" + tmp.str() + "' && NW_VOLUMES='TV=" + tmp.str() + "' '" + keepdirs_bin() + "' " +
                   args + "; echo status=$?; sleep 120");
    }

    testing_support::temp_dir tmp;
    tmux_pane pane;
};

TEST_F(KeepdirsTerminal, HeadingCountersAndClosingLines) {
    tmp.mkdir("tree/a");
    tmp.mkdir("tree/b/c");
    tmp.write("tree/d/x.txt", "x");
    start("/A /D=TV:tree");
    ASSERT_TRUE(pane.wait_for("status=0"));
    auto rows = pane.rows();
    EXPECT_EQ(rows[0], "Creating zero byte files to preserve directories during TAPE BACKUP");
    EXPECT_EQ(rows[1], "");
    EXPECT_EQ(rows[2], "# of directories processed  :  4");
    EXPECT_EQ(rows[3], "# of zero byte files created:  2");
    EXPECT_TRUE(fs::exists(tmp.path() / "tree/a/filler.@@@"));
    EXPECT_TRUE(fs::exists(tmp.path() / "tree/b/c/filler.@@@"));
}

TEST_F(KeepdirsTerminal, ArgumentErrorsAtTheCursor) {
    pane.start("'" + keepdirs_bin() + "' /Z /A /R; echo status=$?; sleep 120");
    ASSERT_TRUE(pane.wait_for("status=1"));
    auto rows = pane.rows();
    EXPECT_EQ(rows[0], "error: the format of the arguments is incorrect");
    EXPECT_EQ(rows[1], "error: irrelevent to add & delete the same file");
    EXPECT_EQ(rows[2], "status=1");
    EXPECT_THAT(pane.text(), ::testing::Not(HasSubstr("TAPE BACKUP")));
}

TEST_F(KeepdirsTerminal, CopyErrorBoxClosesOnlyOnEsc) {
    start("/A /D=TV:missing");
    ASSERT_TRUE(pane.wait_for("Press [Esc] to continue."));
    EXPECT_THAT(pane.text(), HasSubstr("Error !"));
    EXPECT_THAT(pane.text(), ::testing::Not(HasSubstr("TAPE BACKUP")));
    pane.send_keys({"x", "Enter"});
    EXPECT_FALSE(pane.wait_for("status=", 1.0)) << "only Esc closes the box";
    EXPECT_THAT(pane.text(), HasSubstr("Press [Esc] to continue."));
    pane.send_keys({"Escape"});
    ASSERT_TRUE(pane.wait_for("status=1"));
    EXPECT_THAT(pane.text(), ::testing::Not(HasSubstr("Error !")));
    EXPECT_FALSE(fs::exists(tmp.path() / "missing"));
}

TEST_F(KeepdirsTerminal, CtrlCEndsWithBreakIn) {
    start("/A /D=TV:missing");
    ASSERT_TRUE(pane.wait_for("Press [Esc] to continue."));
    pane.send_keys({"C-c"});
    ASSERT_TRUE(pane.wait_for("Press any key"));
    auto rows = pane.rows();
    int at = -1;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[i].find("Break in ") != std::string::npos) at = i;
    ASSERT_GE(at, 0) << pane.text();
    EXPECT_THAT(rows[at], HasSubstr("Break in This Program"));
    EXPECT_EQ(rows[at + 1], "Press any key");
    EXPECT_FALSE(pane.wait_for("status=", 0.5)) << "the message waits for a key";
    pane.send_keys({"q"});
    EXPECT_TRUE(pane.wait_for("status=3"));
}

// From a backup script or cron: no controlling terminal, output to a file.
TEST(KeepdirsWithoutTerminal, PlainLinesAndNoKeyWait) {
    testing_support::temp_dir tmp;
    tmp.mkdir("tree/a");
    tmp.write("tree/b/x.txt", "x");
    const std::string out = (tmp.path() / "out.log").string();
    auto run = [&](const std::string& args) {
        std::string cmd = "cd '" + tmp.str() + "' && NW_VOLUMES='TV=" + tmp.str() + "' timeout 20 setsid -w '" +
                          keepdirs_bin() + "' " + args + " > '" + out + "' 2>&1 < /dev/null";
        int rc = std::system(cmd.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    auto log = [&] {
        std::ifstream in(out, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };

    EXPECT_EQ(run("/A /D=TV:tree"), 0);
    EXPECT_EQ(log(),
              "Creating zero byte files to preserve directories during TAPE BACKUP\n"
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

    EXPECT_EQ(run("/A | cat"), 0);
    EXPECT_THAT(log(), HasSubstr("# of zero byte files created:  1\n")) << "a pipe is no terminal either";
}

} // namespace
