// The built crsmap program, run as a user runs it.
#include "platform/network/drive_table.h"
#include "tests/support/built_program.h"
#include "tests/support/env_settings.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs `command_line` through the shell with its output into files of `dir`;
// the exit status (0 when it ended with 0).
int run(const std::string& command_line, const testing_support::temp_dir& dir,
        const std::string& tag) {
    // Single quotes keep spaces in the directory name from splitting the command, so neither the
    // directory nor the tag may contain a single quote.
    const std::string redirect =
        " >'" + dir.str() + "/" + tag + ".out' 2>'" + dir.str() + "/" + tag + ".err'";
    // The value of std::system is a wait status on POSIX and not the plain exit code, so callers
    // compare it with 0 and nothing else.
    return std::system((command_line + redirect).c_str());
}

class CrsmapProgram : public ::testing::Test {
  protected:
    // The settings have to be in the environment before a test starts crsmap, because the child
    // process inherits them. NW_VOLUMES is a list of NAME=directory entries joined by colons, and
    // the order SYS, DATA, ARCH decides which volume goes to P:, Q: and R:.
    void SetUp() override {
        crsmap = testing_support::built_program("crsmap");
        ASSERT_TRUE(std::filesystem::exists(crsmap)) << crsmap;
        std::string setting;
        for (const char* name : {"SYS", "DATA", "ARCH"}) {
            tmp.mkdir(std::string("vol/") + name + "/COURSES");
            setting +=
                (setting.empty() ? "" : ":") + std::string(name) + "=" + tmp.str() + "/vol/" + name;
        }
        env.set("NW_VOLUMES", setting);
        env.set("NW_DRIVES", tmp.str() + "/state/drives");
        tmp.write("state/drives", hand_written);
    }

    // The comment and the blank line are no mappings, yet they must survive each rewrite of the
    // table.
    const std::string hand_written = "# by hand\nH: /home/t1\n\n";
    std::string crsmap;
    testing_support::temp_dir tmp;
    testing_support::env_settings env;
};

// No argument maps and one or more arguments unmap, whatever they say. The exit status is 0 even
// when the table cannot be used.
TEST_F(CrsmapProgram, EndsWithZeroAndWritesNothing) {
    struct row {
        const char* what;
        std::string args;
        std::string table_before;
        std::string table_after;
    };
    // One line that is no mapping is enough for the table to be left untouched, including the P:
    // line that unmapping would otherwise remove.
    const std::string garbage = "H: /home/t1\nthis is not a mapping\n";
    const row rows[] = {
        {"map", "", hand_written,
         hand_written + "P: SYS:COURSES\nQ: DATA:COURSES\nR: ARCH:COURSES\n"},
        {"unmap", "anything at all", hand_written + "P: SYS:COURSES\nR: ARCH:COURSES\n",
         hand_written},
        {"unmap with nothing mapped", "x", hand_written, hand_written},
        {"map on a garbage table", "", garbage, garbage},
        {"unmap on a garbage table", "x", garbage + "P: SYS:COURSES\n",
         garbage + "P: SYS:COURSES\n"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row writes its own starting table, so no row depends on the one before it.
        tmp.write("state/drives", r.table_before);
        EXPECT_EQ(run("'" + crsmap + "' " + r.args, tmp, "run"), 0);
        EXPECT_EQ(tmp.read("run.out"), "");
        EXPECT_EQ(tmp.read("run.err"), "");
        EXPECT_EQ(tmp.read("state/drives"), r.table_after);
    }
}

// A table that cannot be read makes every shell call fail: nothing is
// mapped or unmapped, nothing is written, and the table is left as it was.
TEST_F(CrsmapProgram, DirectoryAsTableIsLeftAsItWas) {
    // The file from SetUp has to go first, since a directory cannot be created under the same
    // name.
    std::filesystem::remove(tmp.path() / "state/drives");
    tmp.mkdir("state/drives");
    // The file inside would be lost if crsmap replaced the directory with a new table.
    tmp.write("state/drives/keep", "x");
    for (const char* args : {"", " x"}) {
        SCOPED_TRACE(std::string("table is a directory, arguments:") + args);
        EXPECT_EQ(run("'" + crsmap + "'" + args, tmp, "run"), 0);
        EXPECT_EQ(tmp.read("run.out"), "");
        EXPECT_EQ(tmp.read("run.err"), "");
        EXPECT_TRUE(std::filesystem::is_directory(tmp.path() / "state/drives"));
        EXPECT_EQ(tmp.read("state/drives/keep"), "x");
    }
}

TEST_F(CrsmapProgram, UnreadableTableIsLeftAsItWas) {
    const std::string mapped = hand_written + "P: SYS:COURSES\n";
    tmp.write("state/drives", mapped);
    const auto table = tmp.path() / "state/drives";
    std::filesystem::permissions(table, std::filesystem::perms::none);
    // Permission bits do not stop a privileged user such as root, and then the case cannot be set
    // up. The permissions are put back before skipping.
    if (std::ifstream(table).is_open()) {
        std::filesystem::permissions(table, std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_write);
        GTEST_SKIP() << "this user reads files without read permission";
    }
    for (const char* args : {"", " x"}) {
        SCOPED_TRACE(std::string("unreadable table, arguments:") + args);
        EXPECT_EQ(run("'" + crsmap + "'" + args, tmp, "run"), 0);
        EXPECT_EQ(tmp.read("run.out"), "");
        EXPECT_EQ(tmp.read("run.err"), "");
    }
    // The test itself needs read permission again to compare the contents.
    std::filesystem::permissions(table, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
    EXPECT_EQ(tmp.read("state/drives"), mapped);
}

// Even-numbered runs map and odd-numbered runs unmap, so which course drives remain depends on
// timing. The checks therefore cover what must hold for any outcome.
TEST_F(CrsmapProgram, TwentyRunsAtOnceLeaveAValidTable) {
    std::vector<std::thread> runs;
    // Sized in advance so that each thread writes its own element and nothing reallocates. A run
    // that never reported would still show -1.
    std::vector<int> status(20, -1);
    for (int i = 0; i < 20; ++i) {
        // The loop counter is captured by value because it changes while the threads run. The
        // other captures are references, which is why the threads are joined before anything is
        // read.
        runs.emplace_back([&, i] {
            // A tag per run keeps the runs from writing to the same output files.
            status[i] =
                run("'" + crsmap + "'" + (i % 2 ? " x" : ""), tmp, "run" + std::to_string(i));
        });
    }
    for (auto& t : runs) {
        t.join();
    }
    EXPECT_THAT(status, ::testing::Each(0));

    // Every course drive is either unmapped or on its course directory; the
    // lines written by hand are all there, unchanged and in their order.
    const std::map<char, std::string> course_targets = {
        {'P', "SYS:COURSES"}, {'Q', "DATA:COURSES"}, {'R', "ARCH:COURSES"}};
    std::istringstream lines(tmp.read("state/drives"));
    std::string line;
    std::string others;
    std::map<char, int> seen;
    while (std::getline(lines, line)) {
        // The size test comes first because the table holds a blank line, which has no second
        // character to look at.
        if (line.size() >= 2 && course_targets.count(line[0]) && line[1] == ':') {
            EXPECT_EQ(line, std::string(1, line[0]) + ": " + course_targets.at(line[0]));
            EXPECT_EQ(++seen[line[0]], 1) << "two lines for " << line[0];
        } else {
            // getline drops the line end, so it is added back; this way the blank line also counts
            // in the comparison with hand_written.
            others += line + "\n";
        }
    }
    EXPECT_EQ(others, hand_written);
    // Beyond the text comparison, the table must also be accepted by the reader that programs use.
    const auto table = drive_table_read();
    ASSERT_TRUE(table.has_value());
    EXPECT_THAT(*table, ::testing::Contains(::testing::Field(&drive_mapping::target, "/home/t1")));
}

TEST_F(CrsmapProgram, MapsPForMenutoolAndUnmapsItAgain) {
    const std::string menutool = testing_support::built_program("menutool");
    if (!std::filesystem::exists(menutool)) {
        GTEST_SKIP() << "menutool is not built";
    }
    // The hex escape \x81 ends at the exclamation mark because that is no hex digit; a letter from
    // A to F there would become part of it.
    tmp.write("vol/SYS/COURSES/S.MNU", "\x81!Math drills^x^:MATH01\r\n\x1A");
    // The single quotes keep the command shell from treating the backslash as an escape.
    const std::string listing = "'" + menutool + "' '/P=P:\\S.MNU'";

    // ASSERT, because the listing can only work once P: is mapped.
    ASSERT_EQ(run("'" + crsmap + "'", tmp, "map"), 0);
    EXPECT_EQ(run(listing, tmp, "mapped"), 0);
    // The description is padded to 38 characters: 11 for "Math drills" and 27 spaces.
    EXPECT_EQ(tmp.read("mapped.out"),
              "ID: MATH01   DESC: Math drills" + std::string(27, ' ') + "\r\n");

    ASSERT_EQ(run("'" + crsmap + "' x", tmp, "unmap"), 0);
    EXPECT_EQ(tmp.read("state/drives"), hand_written);
    // Without P: the same command must fail, which shows that the earlier listing came through the
    // mapping.
    EXPECT_NE(run(listing, tmp, "unmapped"), 0);
    EXPECT_EQ(tmp.read("unmapped.out"), "");
}

} // namespace
