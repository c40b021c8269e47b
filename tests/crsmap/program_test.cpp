// The built crsmap program, run as a user runs it.
#include "platform/network/drive_table.h"
#include "tests/support/built_program.h"
#include "tests/support/env_settings.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs `command_line` through the shell with its output into files of `dir`;
// the exit status (0 when it ended with 0).
int run(const std::string& command_line, const testing_support::temp_dir& dir,
        const std::string& tag) {
    // The single quotes keep spaces in the directory name together; a quote character inside it
    // would end them early. The tag names the two output files, so runs that overlap need
    // different tags.
    const std::string redirect =
        " >'" + dir.str() + "/" + tag + ".out' 2>'" + dir.str() + "/" + tag + ".err'";
    // std::system gives a wait status, not the plain exit code, so callers compare it only with 0.
    return std::system((command_line + redirect).c_str());
}

// Gives each test its own directory with three volumes and a drive table that holds only the lines
// written by hand. The program finds both through the environment its process inherits, and so do
// the drive table calls that tests make directly.
class CrsmapProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        crsmap = testing_support::built_program("crsmap");
        ASSERT_TRUE(std::filesystem::exists(crsmap)) << crsmap;
        std::string setting;
        for (const char* name : {"SYS", "DATA", "ARCH"}) {
            tmp.mkdir(std::string("vol/") + name + "/COURSES");
            // Joins the volumes with colons, as in
            // SYS=<tmp>/vol/SYS:DATA=<tmp>/vol/DATA:ARCH=<tmp>/vol/ARCH.
            setting +=
                (setting.empty() ? "" : ":") + std::string(name) + "=" + tmp.str() + "/vol/" + name;
        }
        env.set("NW_VOLUMES", setting);
        env.set("NW_DRIVES", tmp.str() + "/state/drives");
        tmp.write("state/drives", hand_written);
    }

    // Every course drive in the table at `rel` is either unmapped or on its
    // course directory; the lines written by hand are all there, unchanged
    // and in their order.
    void expect_whole_table(const std::string& rel) const {
        const std::map<char, std::string> course_targets = {
            {'P', "SYS:COURSES"}, {'Q', "DATA:COURSES"}, {'R', "ARCH:COURSES"}};
        std::istringstream lines(tmp.read(rel));
        std::string line;
        std::string others;
        std::map<char, int> seen;
        while (std::getline(lines, line)) {
            // A cut-off course line fails one way or the other: "P: SYS:CO" is compared with its
            // full text here, while a lone "P" falls among the other lines and spoils the
            // comparison at the end.
            if (line.size() >= 2 && course_targets.count(line[0]) && line[1] == ':') {
                EXPECT_EQ(line, std::string(1, line[0]) + ": " + course_targets.at(line[0]));
                EXPECT_EQ(++seen[line[0]], 1) << "two lines for " << line[0];
            } else {
                // getline drops the newline, so it is put back. The blank third line of
                // hand_written counts too, as an empty string plus its newline.
                others += line + "\n";
            }
        }
        EXPECT_EQ(others, hand_written);
    }

    // The names in a directory below the temporary one.
    std::set<std::string> names_in(const std::string& rel) const {
        // A set, because directory iteration has no fixed order; comparing it whole also shows
        // files nobody expected.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / rel))
            names.insert(entry.path().filename().string());
        return names;
    }

    // A remark, a drive outside the course letters and a blank line: three kinds of line that
    // mapping and unmapping must keep. It has to stay above all_mapped, whose initializer reads
    // it.
    const std::string hand_written = "# by hand\nH: /home/t1\n\n";
    const std::string all_mapped =
        hand_written + "P: SYS:COURSES\nQ: DATA:COURSES\nR: ARCH:COURSES\n";
    std::string crsmap;
    // Declared before env, so the directory is destroyed after the settings that point into it.
    testing_support::temp_dir tmp;
    testing_support::env_settings env;
};

TEST_F(CrsmapProgram, EndsWithZeroAndWritesNothing) {
    struct row {
        const char* what;
        std::string args;
        std::string table_before;
        std::string table_after;
    };
    const std::string garbage = "H: /home/t1\nthis is not a mapping\n";
    // No argument maps, any argument unmaps. The second row starts without Q, so unmapping must
    // cope with a partly mapped table. In the garbage rows one line that is no mapping freezes the
    // whole table: even the valid P line after it stays, and the exit status is still 0.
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
        tmp.write("state/drives", r.table_before);
        // The arguments are left unquoted, so the shell splits "anything at all" into three.
        EXPECT_EQ(run("'" + crsmap + "' " + r.args, tmp, "run"), 0);
        EXPECT_EQ(tmp.read("run.out"), "");
        EXPECT_EQ(tmp.read("run.err"), "");
        EXPECT_EQ(tmp.read("state/drives"), r.table_after);
    }
}

// A table that cannot be read makes every shell call fail: nothing is
// mapped or unmapped, nothing is written, and the table is left as it was.
TEST_F(CrsmapProgram, DirectoryAsTableIsLeftAsItWas) {
    // SetUp left an ordinary file under this name, which must go before a directory can take its
    // place.
    std::filesystem::remove(tmp.path() / "state/drives");
    tmp.mkdir("state/drives");
    // Shows later that the directory was not removed and made anew.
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
    // A user such as root can open the file whatever its permission bits say, and then the case
    // cannot be produced. The permissions come back before the skip.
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
    // The comparison below has to read the table, so the owner gets access again first.
    std::filesystem::permissions(table, std::filesystem::perms::owner_read |
                                            std::filesystem::perms::owner_write);
    EXPECT_EQ(tmp.read("state/drives"), mapped);
}

TEST_F(CrsmapProgram, TwentyRunsAtOnceLeaveAValidTable) {
    std::vector<std::thread> runs;
    // Starts at -1 so that a thread that stored nothing cannot pass for success. Each thread
    // writes only its own element, so no lock is needed.
    std::vector<int> status(20, -1);
    for (int i = 0; i < 20; ++i) {
        // i is captured by value, as the loop changes it while the threads run.
        runs.emplace_back([&, i] {
            // Even runs map and odd ones unmap, ten of each. Their order is open, so the check
            // afterwards accepts each course drive mapped or unmapped, but never damaged or
            // doubled.
            status[i] =
                run("'" + crsmap + "'" + (i % 2 ? " x" : ""), tmp, "run" + std::to_string(i));
        });
    }
    for (auto& t : runs) {
        t.join();
    }
    EXPECT_THAT(status, ::testing::Each(0));
    expect_whole_table("state/drives");
    // Reads the result once more through the library's own parser, which must accept the table and
    // still find the target of H.
    const auto table = drive_table_read();
    ASSERT_TRUE(table.has_value());
    EXPECT_THAT(*table, ::testing::Contains(::testing::Field(&drive_mapping::target, "/home/t1")));
}

TEST_F(CrsmapProgram, MapsPForMenutoolAndUnmapsItAgain) {
    const std::string menutool = testing_support::built_program("menutool");
    if (!std::filesystem::exists(menutool)) {
        GTEST_SKIP() << "menutool is not built";
    }
    // This directory is the one P: stands for once crsmap has run, so the same menutool command
    // finds the file while P is mapped and fails after the unmap.
    tmp.write("vol/SYS/COURSES/S.MNU", "\x81!Math drills^x^:MATH01\r\n\x1A");
    const std::string listing = "'" + menutool + "' '/P=P:\\S.MNU'";

    ASSERT_EQ(run("'" + crsmap + "'", tmp, "map"), 0);
    EXPECT_EQ(run(listing, tmp, "mapped"), 0);
    EXPECT_EQ(tmp.read("mapped.out"),
              "ID: MATH01   DESC: Math drills" + std::string(27, ' ') + "\r\n");

    ASSERT_EQ(run("'" + crsmap + "' x", tmp, "unmap"), 0);
    EXPECT_EQ(tmp.read("state/drives"), hand_written);
    EXPECT_NE(run(listing, tmp, "unmapped"), 0);
    EXPECT_EQ(tmp.read("unmapped.out"), "");
}

// With the table a link (or a chain of links), crsmap changes the file the
// links lead to and locks it there; the links stay, and nothing is made
// beside them.
TEST_F(CrsmapProgram, ATableThroughLinksIsChangedWhereTheyLead) {
    namespace fs = std::filesystem;
    struct row {
        const char* what;
        // A relative target is resolved from links/, where the link lies, so ../real/drives leads
        // to real/drives below the temporary directory.
        std::vector<std::pair<std::string, std::string>> links; // name in links/, what it holds
    };
    const row rows[] = {
        {"an absolute link", {{"drives", tmp.str() + "/real/drives"}}},
        {"a relative link", {{"drives", "../real/drives"}}},
        {"a chain of two", {{"drives", "next"}, {"next", "../real/drives"}}},
    };
    env.set("NW_DRIVES", tmp.str() + "/links/drives");
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row starts afresh. remove_all removes a link itself, not what it leads to, and a
        // missing directory is no error in the first row.
        fs::remove_all(tmp.path() / "links");
        fs::remove_all(tmp.path() / "real");
        tmp.mkdir("links");
        tmp.write("real/drives", hand_written);
        std::set<std::string> link_names;
        for (const auto& [name, to] : r.links) {
            // In the chain "drives" is made before "next" exists, which is fine: a symbolic link
            // may point to nothing yet.
            fs::create_symlink(to, tmp.path() / "links" / name);
            link_names.insert(name);
        }
        ASSERT_EQ(run("'" + crsmap + "'", tmp, "map"), 0);
        EXPECT_EQ(tmp.read("real/drives"), all_mapped);
        EXPECT_EQ(names_in("links"), link_names);
        for (const auto& name : link_names)
            EXPECT_TRUE(fs::is_symlink(tmp.path() / "links" / name)) << name;
        // The lock file stays after the run, beside the real table and not beside the links.
        EXPECT_EQ(names_in("real"), (std::set<std::string>{"drives", "drives.lock"}));
        ASSERT_EQ(run("'" + crsmap + "' x", tmp, "unmap"), 0);
        EXPECT_EQ(tmp.read("real/drives"), hand_written);
        EXPECT_EQ(tmp.read("state/drives"), hand_written); // the table named before, untouched
    }
}

// crsmap runs killed at random moments (SIGKILL, SIGTERM, SIGINT) leave a
// whole table after each; the next run leaves no new table of a run that
// died beside it.
TEST_F(CrsmapProgram, InterruptedRunsLeaveAWholeTableAndNoNewFiles) {
    std::random_device seed_source;
    const unsigned seed = seed_source();
    // A failure prints the seed, so the same delays can be used again, though scheduling still
    // varies.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> moment_us(0, 4000);
    // SIGKILL cannot be caught, so no cleanup in the program can help there; the other two can be
    // handled.
    const int signals[] = {SIGKILL, SIGTERM, SIGINT};
    for (int round = 0; round < 100; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            // Together with the signal picked by round % 3, six rounds cover each pairing: round 0
            // maps under SIGKILL, round 3 unmaps under it. execl returns only on failure, and
            // _exit then keeps the child from going on with the parent's test.
            if (round % 2)
                ::execl(crsmap.c_str(), crsmap.c_str(), "x", static_cast<char*>(nullptr));
            else
                ::execl(crsmap.c_str(), crsmap.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The signal may come before the exec or after the program has ended. An ended child keeps
        // its pid until waitpid, so the signal cannot reach another process.
        std::this_thread::sleep_for(std::chrono::microseconds(moment_us(random)));
        ::kill(pid, signals[round % 3]);
        int status = 0;
        // The child must be gone before the table is read. Its status is not checked, since being
        // killed and finishing in time are both fine.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        SCOPED_TRACE("round " + std::to_string(round));
        expect_whole_table("state/drives");
        // Stops at the first bad round, before another run changes the table that failed.
        if (HasFailure()) break;
    }
    ASSERT_EQ(run("'" + crsmap + "'", tmp, "last"), 0);
    expect_whole_table("state/drives");
    // expect_whole_table also accepts unmapped drives, so the full mapping by the last run is
    // checked on its own.
    for (char letter : {'P', 'Q', 'R'})
        EXPECT_TRUE(drive_table_lookup(letter)) << letter;
    EXPECT_EQ(names_in("state"), (std::set<std::string>{"drives", "drives.lock"}));
}

// A FIFO as the table is a table that cannot be read: crsmap neither waits
// for a program at its other end nor keeps the lock from the next crsmap.
TEST_F(CrsmapProgram, AFifoAsTableIsNoTableAndNothingWaits) {
    const std::string fifo = tmp.str() + "/state/drives";
    std::filesystem::remove(fifo);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::vector<std::thread> runs;
    std::vector<int> status(4, -1);
    for (int i = 0; i < 4; ++i)
        runs.emplace_back([&, i] {
            // timeout ends a run stuck on the FIFO or on the lock with a status other than 0, so
            // the test fails instead of hanging.
            status[i] = run("timeout 20 '" + crsmap + "'" + (i % 2 ? " x" : ""), tmp,
                            "run" + std::to_string(i));
        });
    for (auto& t : runs)
        t.join();
    EXPECT_THAT(status, ::testing::Each(0));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(tmp.read("run" + std::to_string(i) + ".out"), "");
        EXPECT_EQ(tmp.read("run" + std::to_string(i) + ".err"), "");
    }
    struct stat st {};
    // lstat looks at the name itself, without following a link, so a table put in place of the
    // FIFO would show.
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names_in("state"), (std::set<std::string>{"drives", "drives.lock"}));
}

} // namespace
