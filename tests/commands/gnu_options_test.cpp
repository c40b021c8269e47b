// --help and --version of the four built programs: the answer on standard
// output, exit status 0, and nothing else done (no terminal output, no file
// touched). Command lines that only look like them reach the program as before.
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing_support::shell_quote;
using testing_support::temp_dir;
using testing_support::tmux_session;
namespace fs = std::filesystem;

std::string env_or(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value ? value : fallback;
}

std::string program_path(const std::string& name) {
    return env_or("KVX_BIN_DIR", ".") + "/" + name;
}

// Every file and directory below `root`, with its size and modification time.
std::string tree_state(const fs::path& root) {
    std::ostringstream out;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        out << fs::relative(entry.path(), root).string();
        if (entry.is_regular_file()) out << " " << entry.file_size();
        out << " " << entry.last_write_time().time_since_epoch().count() << "\n";
    }
    return out.str();
}

// A server with a class of teacher T1 and a course directory, a drive table
// with P: mapped, and a working directory holding an empty directory (where
// keepdirs /A would put a filler file).
struct workstation {
    workstation() {
        tmp.write("sys/CLASSES/T1/KVX001/KVX001.ITM", "1^Algebra I^\r\n");
        tmp.write("sys/CLASSES/T1/KVX001/S.MNU", "\x81!Fractions^%V%G^:FRAC\r\n");
        tmp.mkdir("sys/COURSES");
        tmp.write("state/drives", mapped);
        tmp.mkdir("work/empty/leaf");
    }

    // The shell settings for a program run on this workstation.
    std::string settings() const {
        return "NW_VOLUMES=" + shell_quote("SYS=" + tmp.str() + "/sys") +
               " NW_DRIVES=" + shell_quote(tmp.str() + "/state/drives") +
               " NW_PRINTER=" + shell_quote(tmp.str() + "/printer.txt") + " NW_USER=T1";
    }

    // Runs the program with `args` in the working directory, its output
    // into files of `out`; the exit status.
    int run(const std::string& program, const std::string& args, const temp_dir& out) const {
        const std::string line = "cd " + shell_quote(tmp.str() + "/work") + " && " + settings() +
                                 " " + shell_quote(program_path(program)) + " " + args + " >" +
                                 shell_quote(out.str() + "/out") + " 2>" +
                                 shell_quote(out.str() + "/err");
        const int status = std::system(line.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string mapped = "# by hand\nP: SYS:COURSES\n";
    temp_dir tmp;
};

// Waits until `file` holds `text`, for a few seconds at most; its content.
std::string wait_for_content(const temp_dir& dir, const std::string& file,
                             const std::string& text) {
    for (int i = 0; i < 250 && dir.read(file).find(text) == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return dir.read(file);
}

struct program_row {
    std::string name;
    std::vector<std::string> settings; // what --help must name
};

const std::vector<program_row> programs = {
    {"rostview",
     {"NW_VOLUMES", "NW_DRIVES", "NW_PRINTER", "NW_PRINTER_CHARSET", "NW_MOUSE", "NO_COLOR"}},
    {"keepdirs", {"NW_VOLUMES", "NW_DRIVES", "NO_COLOR"}},
    {"menutool", {"NW_VOLUMES", "NW_DRIVES", "NW_USER"}},
    {"crsmap", {"NW_VOLUMES", "NW_DRIVES"}},
};

// Each program started in a real terminal with the option: everything it
// writes to the terminal is recorded from before it starts until after it ends.
TEST(GnuOptions, AnswerOnStandardOutputAndDoNothingElse) {
    for (const auto& program : programs) {
        for (const std::string option : {"--help", "--version"}) {
            SCOPED_TRACE(program.name + " " + option);
            const workstation ws;
            const temp_dir files;
            const std::string before = tree_state(ws.tmp.path());
            const std::string run = "cd " + shell_quote(ws.tmp.str() + "/work") + " && " +
                                    ws.settings() + " " + shell_quote(program_path(program.name)) +
                                    " " + option + " >" + shell_quote(files.str() + "/out") +
                                    " 2>" + shell_quote(files.str() + "/err");
            tmux_session term("while [ ! -e " + shell_quote(files.str() + "/go") +
                              " ]; do sleep 0.02; done; " + run +
                              "; status=$?; printf ended; (exit $status)");
            term.record_output(files.str() + "/terminal");
            files.write("go", "");

            const auto status = term.wait_exit();
            EXPECT_EQ(status, 0) << files.read("out") << files.read("err");
            if (!status) continue; // still running: the terminal goes with the session
            EXPECT_EQ(wait_for_content(files, "terminal", "ended"), "ended")
                << "the program wrote to its terminal";
            EXPECT_EQ(files.read("err"), "");
            EXPECT_EQ(tree_state(ws.tmp.path()), before) << "a file was made or changed";
            EXPECT_EQ(ws.tmp.read("state/drives"), ws.mapped);

            const std::string out = files.read("out");
            if (option == "--version") {
                EXPECT_EQ(out, program.name + " (" KVX_PACKAGE ") " KVX_VERSION "\n");
                continue;
            }
            EXPECT_THAT(out, StartsWith("Usage: " + program.name));
            EXPECT_THAT(out, HasSubstr("--help"));
            EXPECT_THAT(out, HasSubstr("--version"));
            EXPECT_THAT(out, EndsWith(program.name + "(1) and nw-workstation(7).\n"));
            EXPECT_THAT(out, HasSubstr("\nExit status: "));
            for (const auto& setting : program.settings)
                EXPECT_THAT(out, HasSubstr("  " + setting)) << setting;
            std::istringstream lines(out);
            for (std::string line; std::getline(lines, line);)
                EXPECT_LT(line.size(), 80u) << line;
            // The settings' texts stand in one column; a name too long for
            // it has its text on the next line.
            const std::size_t settings = out.find("Settings:\n");
            ASSERT_NE(settings, std::string::npos);
            std::istringstream block(
                out.substr(settings + 10, out.find("\n\n", settings) - settings - 9));
            std::size_t column = 0;
            for (std::string line; std::getline(block, line);) {
                const std::size_t text = line.find_first_not_of(' ', line.find(' ', 2));
                if (text == std::string::npos) continue;
                if (column == 0) column = text;
                EXPECT_EQ(text, column) << line;
            }
        }
    }
}

TEST(GnuOptions, ManualPagesListBothOptions) {
    for (const auto& program : programs) {
        SCOPED_TRACE(program.name);
        const fs::path page =
            fs::path(env_or("KVX_SOURCE_DIR", ".")) / "man" / (program.name + ".1");
        std::ifstream in(page);
        ASSERT_TRUE(in) << page;
        const std::string text(std::istreambuf_iterator<char>(in), {});
        EXPECT_THAT(text, HasSubstr(".B \\-\\-help"));
        EXPECT_THAT(text, HasSubstr(".B \\-\\-version"));
    }
}

// Anything but the exact first argument "--help" or "--version" is the
// program's own command line, read as it always was.
TEST(GnuOptions, LookAlikesAreOrdinaryArguments) {
    struct row {
        std::string program;
        std::string args;
        int status;
        std::string out; // a part of standard output; "" for no output at all
        bool unmapped;   // P: removed from the drive table
    };
    const std::string no_slash = "error: backslash missing from the command argument";
    const row rows[] = {
        {"crsmap", "--Help", 0, "", true},
        {"crsmap", "x --help", 0, "", true},
        {"crsmap", "--help=all", 0, "", true},
        {"crsmap", "-h", 0, "", true},
        {"crsmap", "--version2", 0, "", true},
        {"keepdirs", "--HELP", 1, no_slash, false},
        {"keepdirs", "-help", 1, no_slash, false},
        {"keepdirs", "--versions", 1, no_slash, false},
        {"keepdirs", "/A --help", 1, no_slash, false},
        {"menutool", "--Help", 1, "", false},
        {"menutool", "--version=1", 1, "", false},
        {"menutool", "'/P=SYS:CLASSES\\T1\\KVX001\\S.MNU' --help", 0, "ID: FRAC", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.program + " " + r.args);
        const workstation ws;
        const temp_dir files;
        EXPECT_EQ(ws.run(r.program, r.args, files), r.status);
        const std::string out = files.read("out");
        if (r.out.empty())
            EXPECT_EQ(out, "");
        else
            EXPECT_THAT(out, HasSubstr(r.out));
        EXPECT_THAT(out, Not(HasSubstr("Usage:")));
        EXPECT_EQ(ws.tmp.read("state/drives"), r.unmapped ? "# by hand\n" : ws.mapped);
        EXPECT_FALSE(fs::exists(ws.tmp.path() / "work/empty/leaf/filler.@@@"));
    }
}

// A user id is any text, also one that differs from --help in letter case.
TEST(GnuOptions, RostviewTakesLookAlikeAsUserId) {
    const workstation ws;
    ws.tmp.write("sys/CLASSES/--HELP/KVX009/KVX009.ITM", "1^Geometry^\r\n");
    tmux_session term("cd " + shell_quote(ws.tmp.str() + "/work") + " && " + ws.settings() + " " +
                      shell_quote(program_path("rostview")) + " --HELP");
    ASSERT_TRUE(term.wait_for("Geometry")) << term.capture();
    EXPECT_THAT(term.capture(), Not(HasSubstr("Algebra I")));
    term.send_keys("Escape");
    EXPECT_EQ(term.wait_exit(), 0);
}

} // namespace
