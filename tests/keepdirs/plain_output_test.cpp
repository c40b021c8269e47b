// keepdirs without a terminal: plain lines on standard output, no cursor
// control, nothing waiting for a key (the test double ends the process when a
// key is read with none scripted).
#include "keepdirs/copy_error_box.h"
#include "lib/screen/screen.h"

#include "tests/keepdirs/keepdirs_fixture.h"

#include <cstdlib>

namespace {

using keepdirs_testing::keepdirs_tree;
using KeepdirsPlainOutput = keepdirs_tree;

// One command line with the exit status and the complete standard output expected from it; the
// output is compared whole, so an extra blank line or control sequence fails the case.
struct plain_case {
    std::vector<std::string> args;
    int status;
    std::string output;
};

TEST_F(KeepdirsPlainOutput, LinesAndStatuses) {
    // Four directories lie below the start directory: a, b, b/c and d. Only a and b/c are empty
    // and get a filler; b holds a subdirectory and d a file, hence the counts 4 and 2 below.
    tmp.mkdir("tree/a");
    tmp.mkdir("tree/b/c");
    tmp.write("tree/d/full.txt", "x");
    // 3 + 61 = 64 characters, and the search pattern \*.* adds 4 more; the error shows the path
    // with that pattern.
    const std::string long_dir = "TV:" + std::string(61, 'l');
    // The rows share one tree and run in this order: /R can report 2 removed only because the /A
    // row before it created those two fillers.
    const std::vector<plain_case> cases = {
        {{}, 1, "error: must specify an operation (add or remove)\n"},
        {{"/A", "/Z", "/R"},
         1,
         "error: the format of the arguments is incorrect\n"
         "error: irrelevent to add & delete the same file\n"},
        {{"/A", "/D=TV:tree"},
         0,
         "Creating zero byte files to preserve directories during TAPE BACKUP\n"
         "\n"
         "# of directories processed  :  4\n"
         "# of zero byte files created:  2\n"},
        {{"/R", "/D=TV:tree"},
         0,
         "Removing zero byte files used to preserve directories during TAPE BACKUP\n"
         "\n"
         "# of directories processed  :  4\n"
         "# of zero byte files removed:  2\n"},
        {{"/A", "/D=" + long_dir},
         1,
         "Creating zero byte files to preserve directories during TAPE BACKUP\n"
         "\n"
         "# of directories processed  :  0\n"
         "# of zero byte files created:  0\n"
         "\n"
         "error: path is too long\n"
         "\n" +
             long_dir + "\\*.*\n"},
        {{"/A", "/D=TV:missing"},
         1,
         "Creating zero byte files to preserve directories during TAPE BACKUP\n"
         "\n"
         "# of directories processed  :  0\n"
         "# of zero byte files created:  0\n"
         "\n"
         "Error !\n"
         "An error occurred copying the 0 byte files to the server to preserve empty "
         "directories during the backup.\n"
         "\n"
         "Check the server for adequate space and directory handles with 'VolInfo'. "
         "Correct the problem and run the program again.\n"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        SCOPED_TRACE(shown);
        testing::internal::CaptureStdout();
        // Standard output is captured around this call alone, so each row sees just its own lines.
        int status = run(c.args, output_form::plain);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(test_double_text(), "") << "nothing on the screen";
    }
}

// Nothing is drawn in the plain form, so a Ctrl-Break (SIGINT from a
// script) is acted on where the screen form would write a counter.
TEST_F(KeepdirsPlainOutput, CtrlBreakEndsTheWalk) {
    tmp.mkdir("tree/a");
    // The statement runs in a child process, since the break ends the process with status 3; the
    // parent then looks at the tree on disk.
    EXPECT_EXIT(
        {
            brk_install();
            test_double_press_break();
            test_double_push_key(key_enter);
            testing::internal::CaptureStdout();
            run({"/A", "/D=TV:tree"}, output_form::plain);
            std::_Exit(0);
        },
        testing::ExitedWithCode(3), "");
    EXPECT_FALSE(exists("tree/a/filler.@@@"));
}

// The text keeps its $T marks and a trailing blank here; the plain lines expected above show
// neither.
TEST(KeepdirsCopyErrorMessage, PiecesMakeTheMarkedUpText) {
    const std::string text = copy_error_message();
    EXPECT_EQ(text.size(), 242u);
    EXPECT_TRUE(text.starts_with("$TError !$TAn error occurred copying the 0 byte files"));
    EXPECT_TRUE(text.ends_with("Correct the problem and run the program again. "));
}

} // namespace
