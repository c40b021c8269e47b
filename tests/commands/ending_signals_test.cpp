// The built programs ended by a signal, or running into a file-size limit,
// as users meet them: in a real terminal (tmux, 80 x 25), the terminal looked
// at afterwards (screen, mouse reporting, cursor, echo and input mode), and
// the exit status the shell saw.
#include "tests/support/built_program.h"
#include "tests/support/class_records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <signal.h>
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace testing_support;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// A teacher's server with one class of 40 students, H: mapped to a
// folder and the printer writing to a file; the programs run in `work`.
class ProgramsInATerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string users;
        for (int i = 1; i <= 40; ++i)
            users +=
                student_record("Student " + std::to_string(i), "ID" + std::to_string(1000 + i));
        tmp.write("sys/CLASSES/T1/KVX1/KVX1.ITM", "1^Algebra I^\r\n");
        tmp.write("sys/CLASSES/T1/KVX1/KVX1.use", users);
        tmp.write("sys/CLASSES/T1/KVX1/S.MNU", "\x81!Fractions^R:\\FRAC.EXE^%V%G^:FRAC\r\n");
        tmp.mkdir("home");
        tmp.mkdir("work");
        tmp.write("drives", "H: " + tmp.str() + "/home\n");
        for (const char* help : {"ROSTVIEW.HLP", "ROSTVIE1.HLP", "ROSTVPRT.HLP", "ROSTVSAV.HLP"})
            fs::copy_file(source_path("rostview/help") / help, tmp.path() / "work" / help);
    }

    // The shell line that runs the program with the server's settings, after
    // `limits` (ulimit settings); no core files are written.
    std::string command(const std::string& program, const std::string& args,
                        const std::string& limits = "") const {
        return "ulimit -c 0; " + limits + "cd " + shell_quote(tmp.str() + "/work") +
               " && NW_VOLUMES=" + shell_quote("SYS=" + tmp.str() + "/sys") +
               " NW_DRIVES=" + shell_quote(tmp.str() + "/drives") +
               " NW_PRINTER=" + shell_quote(printer) + " " + shell_quote(built_program(program)) +
               " " + args;
    }

    void start(const std::string& line) { term = std::make_unique<tmux_session>(line); }

    void step(const std::string& keys, const std::string& shows) {
        term->send_keys(keys);
        ASSERT_TRUE(term->wait_for(shows)) << "after " << keys << ":\n" << term->capture();
    }

    // Esc, screen after screen, until rostview ends; it ends as usual.
    void leave() const {
        for (int i = 0; i < 8 && !term->wait_exit(300ms); ++i)
            term->send_keys("Escape");
        EXPECT_EQ(term->wait_exit(), 0) << term->capture();
    }

    // The terminal as the shell had it before the program: the normal
    // screen, the cursor shown, no mouse reports, echo and line input.
    void expect_terminal_given_back() const {
        EXPECT_TRUE(term->terminal_settings_restored()) << "echo and input mode (stty)";
        EXPECT_EQ(term->pane_format("#{alternate_on}#{cursor_flag}"), "01")
            << "the normal screen, the cursor shown";
        EXPECT_EQ(term->pane_format("#{mouse_any_flag}#{mouse_standard_flag}#{mouse_sgr_flag}"),
                  "000")
            << "no mouse reports";
    }

    temp_dir tmp;
    std::string printer = tmp.str() + "/printer.out";
    std::unique_ptr<tmux_session> term;
};

using EndingSignals = ProgramsInATerminal;

// Each signal whose default action ends the program, sent while rostview
// shows its classes (alternate screen, mouse reports, raw input, cursor
// hidden) and while keepdirs waits in its error box (normal screen, raw
// input, cursor hidden): the program ends by that signal, and the terminal
// is the shell's again.
TEST_F(EndingSignals, TerminalIsGivenBackAndTheProgramEndsByTheSignal) {
    struct row {
        const char* program;
        const char* signal; // as kill(1) takes it
        int number;
    };
    const row rows[] = {
        {"rostview", "USR1", SIGUSR1}, {"rostview", "USR2", SIGUSR2},
        {"rostview", "ALRM", SIGALRM}, {"rostview", "VTALRM", SIGVTALRM},
        {"rostview", "PROF", SIGPROF}, {"rostview", "XCPU", SIGXCPU},
        {"rostview", "TERM", SIGTERM}, {"rostview", "ABRT", SIGABRT},
        {"rostview", "35", 35}, // a real-time signal
        {"keepdirs", "USR1", SIGUSR1}, {"keepdirs", "ALRM", SIGALRM},
        {"keepdirs", "TERM", SIGTERM},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.program) + " SIG" + r.signal);
        const bool rostview = std::string(r.program) == "rostview";
        start(command(r.program, rostview ? "T1" : "/A /D=SYS:missing"));
        ASSERT_TRUE(
            term->wait_for(rostview ? "Highlighted Item 1 of 1" : "Press [Esc] to continue."))
            << term->capture();
        term->signal_program(r.signal);
        EXPECT_EQ(term->wait_exit(), 128 + r.number);
        expect_terminal_given_back();
    }
}

using FileSizeLimit = ProgramsInATerminal;

// With a file-size limit of one block a print to the printer file, or a save
// to H:, stops at the limit: rostview shows the box of the failure and goes
// on, and ends as usual with the terminal given back.
TEST_F(FileSizeLimit, RostviewShowsTheBoxOfTheFailedWriteAndGoesOn) {
    struct row {
        const char* what;
        const char* written; // the file that stops at the limit
    };
    for (const row& r : {row{"print", "printer.out"}, row{"save", "home/BIG.TXT"}}) {
        SCOPED_TRACE(r.what);
        const bool print = std::string(r.what) == "print";
        start(command("rostview", "T1", "ulimit -f 1; "));
        ASSERT_TRUE(term->wait_for("Highlighted Item 1 of 1")) << term->capture();
        step("F10", "Students and Programs in Algebra I");
        step("F3", "Print/Save Options");
        if (print) {
            step("F10", "The Printer is");
        } else {
            step("Right F10", "File Name..");
            term->send_text("H:\\BIG.TXT");
            // A write past the limit is one that fills the disk.
            step("F10", "[Esc]=Continue");
            EXPECT_THAT(term->capture(), HasSubstr("The disk is")) << term->capture();
        }
        EXPECT_FALSE(term->wait_exit(200ms)) << "the program goes on";
        if (print) {
            EXPECT_LE(fs::file_size(tmp.path() / r.written), 1024u);
        } else {
            // A save that fails leaves no part of a report, and no new file
            // beside it.
            EXPECT_FALSE(fs::exists(tmp.path() / r.written));
            for (const auto& e : fs::directory_iterator(tmp.path() / "home"))
                EXPECT_EQ(e.path().filename().string().find(".new-"), std::string::npos)
                    << e.path();
        }
        leave();
        expect_terminal_given_back();
    }
}

// menutool writing its listing past the limit ends with status 1, the status
// of a listing that meets a write error.
TEST_F(FileSizeLimit, MenutoolEndsWithStatusOne) {
    std::string menu;
    for (int i = 0; i < 60; ++i)
        menu += "\xB3!Program " + std::to_string(i) + "^%V%G^:PROG" + std::to_string(i) + "\r\n";
    tmp.write("work/S.MNU", menu);
    const std::string listing = tmp.str() + "/listing.out";
    auto run = [&](const std::string& limits) {
        const std::string line = command("menutool", "/P=S.MNU > " + shell_quote(listing), limits);
        const int rc = std::system(("sh -c " + shell_quote(line) + " < /dev/null").c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : 128 + WTERMSIG(rc);
    };
    ASSERT_EQ(run(""), 0);
    const auto whole = fs::file_size(listing);
    ASSERT_GT(whole, 2048u) << "the listing is longer than the limit";
    EXPECT_EQ(run("ulimit -f 1; "), 1);
    EXPECT_GT(fs::file_size(listing), 0u);
    EXPECT_LT(fs::file_size(listing), whole) << "stopped at the limit";
}

using PrinterThatBlocks = ProgramsInATerminal;

// F3 and F10 print the class's student report to a printer that would keep
// the program waiting: a FIFO (with no one reading it), or a command that
// does not take the report or does not end. "Please wait" goes away within a
// few seconds; the FIFO is not ready, the commands are left to finish on
// their own; the program goes on and ends as usual.
TEST_F(PrinterThatBlocks, PleaseWaitGoesAndTheProgramGoesOn) {
    ASSERT_TRUE(tmp.mkfifo("lpt.fifo"));
    struct row {
        std::string printer;
        bool not_ready;
    };
    const std::string note_pid = "|echo $$ > " + shell_quote(tmp.str() + "/pid") + "; exec ";
    const row rows[] = {
        {tmp.str() + "/lpt.fifo", true},
        {note_pid + "sleep 1000", false},
        {note_pid + "yes", false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.printer);
        printer = r.printer;
        fs::remove(tmp.path() / "pid");
        start(command("rostview", "T1"));
        ASSERT_TRUE(term->wait_for("Highlighted Item 1 of 1")) << term->capture();
        step("F10", "Students and Programs in Algebra I");
        step("F3", "Print/Save Options");
        term->send_keys("F10");
        // Gone within the few seconds the printer is given, and the second
        // the box stays up at least.
        bool gone = false;
        for (int i = 0; i < 150 && !gone; ++i) {
            std::this_thread::sleep_for(100ms);
            const std::string picture = term->capture();
            gone = picture.find("being printed.") == std::string::npos &&
                   picture.find("Please wait") == std::string::npos;
        }
        EXPECT_TRUE(gone) << term->capture();
        EXPECT_EQ(term->wait_for("The Printer is", 500ms), r.not_ready) << term->capture();
        leave();
        expect_terminal_given_back();
        // The command that was left running is the test's to end.
        if (const std::string pid = tmp.read("pid"); !pid.empty()) {
            EXPECT_EQ(::kill(std::stoi(pid), 0), 0) << "left to finish on its own";
            ::kill(std::stoi(pid), SIGKILL);
        }
    }
}

} // namespace
