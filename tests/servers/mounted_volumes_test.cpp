// The programs with their volumes, drive table and H: on a real file server
// (Samba through smbnetfs, SFTP through sshfs): the same bytes as on a local
// copy, a server lost in the middle of a walk, a save and a table change,
// and the drive table under contention.
#include "tests/servers/file_server.h"
#include "tests/support/built_program.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tmux_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using servers_testing::file_server_test;
using servers_testing::server_kind;
using testing_support::built_program;
using testing_support::shell_quote;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct result {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a program of ours through the shell, bounded to 90 s, with the
// workstation's settings for the file server under `base`.
result run_program(const fs::path& base, const std::string& program,
                   const std::vector<std::string>& args, const testing_support::temp_dir& logs,
                   const std::string& tag = "run") {
    std::string line =
        "cd " + shell_quote(base.string()) + " && NW_USER=SMITH NW_VOLUMES=" +
        shell_quote("SYS=" + (base / "sys").string() + ":DATA=" + (base / "data").string() +
                    ":ARCHIVE=" + (base / "archive").string()) +
        " NW_DRIVES=" + shell_quote((base / "state/drives").string()) + " timeout 90 " +
        shell_quote(built_program(program));
    for (const auto& a : args)
        line += " " + shell_quote(a);
    const std::string out = logs.str() + "/" + tag + ".out", err = logs.str() + "/" + tag + ".err";
    line += " >" + shell_quote(out) + " 2>" + shell_quote(err) + " </dev/null";
    const int raw = std::system(line.c_str());
    result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = logs.read(tag + ".out");
    r.err = logs.read(tag + ".err");
    return r;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The demo server's volumes, an empty H: and a drive table naming it, under `base`.
void lay_out_demo(const fs::path& base) {
    const fs::path demo = fs::path(testing_support::env_or("KVX_SOURCE_DIR", ".")) / "demo/server";
    fs::create_directories(base);
    fs::copy(demo, base, fs::copy_options::recursive);
    fs::create_directories(base / "home");
    for (const char* empty : {"sys/KEEP/EMPTY1", "sys/KEEP/DEEP/EMPTY2", "sys/KEEP/DEEP/EMPTY3"})
        fs::create_directories(base / empty);
    fs::create_directories(base / "state");
    std::ofstream(base / "state/drives")
        << "H: " << (base / "home").string() << "\nK: SYS:CLASSES\\T1\\KVX102\n";
}

// Every path under `dir`, a line each in name order: a directory with a
// slash, a file with its length and a hash of its bytes.
std::string tree_of(const fs::path& dir) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const std::string rel = fs::relative(entry.path(), dir).string();
        if (entry.is_directory()) {
            tree[rel + "/"] = "";
        } else {
            const std::string bytes = read_file(entry.path());
            tree[rel] = " " + std::to_string(bytes.size()) + " bytes, hash " +
                        std::to_string(std::hash<std::string>{}(bytes));
        }
    }
    std::string listing;
    for (const auto& [path, what] : tree)
        listing += path + what + "\n";
    return listing;
}

// A printed report with its heading's date and time left out: the two runs
// compared may print a minute (or a day) apart.
std::string without_clock(const std::string& report) {
    static const std::regex clock_line("Date +[0-9]+/[0-9]+/[0-9]+ +Time [0-9]+:[0-9]+");
    return std::regex_replace(report, clock_line, "Date and time");
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

// rostview as teacher T1 in a tmux terminal, the help files in `work`.
std::unique_ptr<testing_support::tmux_session>
start_rostview(const fs::path& base, const testing_support::temp_dir& work) {
    for (const char* help : {"ROSTVIEW.HLP", "ROSTVIE1.HLP", "ROSTVPRT.HLP", "ROSTVSAV.HLP"})
        fs::copy_file(fs::path(testing_support::env_or("KVX_SOURCE_DIR", ".")) / "rostview/help" /
                          help,
                      work.path() / help, fs::copy_options::overwrite_existing);
    const std::string settings = "NW_VOLUMES=" + shell_quote("SYS=" + (base / "sys").string()) +
                                 " NW_DRIVES=" + shell_quote((base / "state/drives").string()) +
                                 " NW_PRINTER=" + shell_quote(work.str() + "/printer.out");
    return std::make_unique<testing_support::tmux_session>(
        "cd " + shell_quote(work.str()) + " && " + settings + " " +
        shell_quote(built_program("rostview")) + " T1");
}

// In the open rostview: the first class's report saved as H:\ROSTER.TXT
// up to the last key (F10 on the file name), and that key sent.
void save_first_class(testing_support::tmux_session& term, bool send_last_key = true) {
    auto step = [&](const std::string& keys, const std::string& shows) {
        term.send_keys(keys);
        ASSERT_TRUE(term.wait_for(shows, 20s)) << "after " << keys << ":\n" << term.capture();
    };
    ASSERT_TRUE(term.wait_for("Highlighted Item 1 of", 20s)) << term.capture();
    step("F10", "Students and Programs in");
    step("F3", "Print/Save Options");
    step("Right", "Save to a File  ]");
    step("F10", "File Name..");
    term.send_text("H:\\ROSTER.TXT");
    if (send_last_key) term.send_keys("F10");
}

using MountedVolumes = file_server_test;

// crsmap's table, menutool's listings, keepdirs /A and /R and a rostview save
// and print: on the mount the same status, output and bytes as on a local copy.
TEST_P(MountedVolumes, MainPathsGiveTheLocalBytes) {
    testing_support::temp_dir local, logs;
    struct outcome {
        std::vector<std::string> steps;
        std::string tree_after_add, tree_after_remove;
        std::string saved, printed;
    };
    // `stored`: where the server keeps what the workstation sees at `base`
    // (smbnetfs lists an "@" in a name as "%40", the server has it right).
    auto run_all = [&](const fs::path& base, const fs::path& stored) {
        outcome o;
        lay_out_demo(base);
        auto note = [&](const std::string& what, const result& r) {
            o.steps.push_back(what + ": " + std::to_string(r.status) + "\n" +
                              replaced(r.out, base.string(), "BASE") + "\n" +
                              replaced(r.err, base.string(), "BASE") + "\ntable:\n" +
                              replaced(logs.read("../" + fs::relative(base / "state/drives",
                                                                      logs.path().parent_path())
                                                             .string()),
                                       base.string(), "BASE"));
        };
        note("crsmap", run_program(base, "crsmap", {}, logs));
        const std::string dir = "SYS:CLASSES\\T1\\KVX102\\";
        note("menutool",
             run_program(base, "menutool", {"/S=" + dir + "*.USE", "/P=K:\\S.MNU", "/C"}, logs));
        note("menutool through P:", run_program(base, "menutool", {"/P=P:\\README.TXT"}, logs));
        note("crsmap x", run_program(base, "crsmap", {"x"}, logs));
        note("keepdirs /A", run_program(base, "keepdirs", {"/A", "/D=SYS:"}, logs));
        o.tree_after_add = tree_of(stored / "sys");
        note("keepdirs /R", run_program(base, "keepdirs", {"/R", "/D=SYS:"}, logs));
        o.tree_after_remove = tree_of(stored / "sys");

        testing_support::temp_dir work;
        auto term = start_rostview(base, work);
        save_first_class(*term);
        EXPECT_TRUE(term->wait_for("File Name..[H:\\ROSTER.TXT", 20s)) << term->capture();
        term->send_keys("Escape");
        EXPECT_TRUE(term->wait_for("Print the Report", 20s)) << term->capture();
        term->send_keys("F10");
        EXPECT_TRUE(term->wait_for("being printed.", 20s)) << term->capture();
        for (int i = 0; i < 200 && term->capture().find("being printed.") != std::string::npos; ++i)
            std::this_thread::sleep_for(50ms);
        term->send_keys("Escape");
        EXPECT_TRUE(term->wait_for("Students and Programs in", 20s)) << term->capture();
        term->send_keys("Escape");
        EXPECT_TRUE(term->wait_for("Current Classes", 20s)) << term->capture();
        term->send_keys("Escape");
        EXPECT_EQ(term->wait_exit(20s), 0) << term->capture();
        o.saved = read_file(base / "home/ROSTER.TXT");
        o.printed = without_clock(work.read("printer.out"));
        return o;
    };
    const outcome here = run_all(local.path() / "net", local.path() / "net");
    const outcome there = run_all(share.root() / "net", share.server_side() / "net");
    ASSERT_EQ(there.steps.size(), here.steps.size());
    for (std::size_t i = 0; i < here.steps.size(); ++i)
        EXPECT_EQ(there.steps[i], here.steps[i]);
    EXPECT_EQ(there.tree_after_add, here.tree_after_add);
    EXPECT_EQ(there.tree_after_remove, here.tree_after_remove);
    EXPECT_NE(here.tree_after_add, here.tree_after_remove);
    EXPECT_THAT(here.saved, ::testing::HasSubstr("USERID: "));
    EXPECT_EQ(there.saved, here.saved);
    EXPECT_THAT(here.printed, ::testing::HasSubstr("STUDENT REPORT"));
    EXPECT_THAT(here.printed, ::testing::HasSubstr("Date and time"));
    EXPECT_EQ(there.printed, here.printed);
}

// A tree of `width` x `width` leaf directories under `base`/sys/TREE, each
// with a filler when `fillers`, every tenth with a data file besides; the
// leaves' paths.
std::vector<fs::path> lay_out_tree(const fs::path& base, int width, bool fillers) {
    std::vector<fs::path> leaves;
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < width; ++j) {
            const fs::path leaf =
                base / "sys/TREE" / ("D" + std::to_string(i)) / ("E" + std::to_string(j));
            fs::create_directories(leaf);
            if (fillers) std::ofstream(leaf / "filler.@@@");
            if ((i * width + j) % 10 == 0) std::ofstream(leaf / "KEEP.DAT") << "data " << i << j;
            leaves.push_back(leaf);
        }
    return leaves;
}

int fillers_in(const std::vector<fs::path>& leaves) {
    int n = 0;
    for (const auto& leaf : leaves)
        n += fs::exists(leaf / "filler.@@@") ? 1 : 0;
    return n;
}

// The server lost part way through a walk: keepdirs ends with an error line
// and status 1 (a failed directory search is not an empty directory), and
// every directory and data file is still there.
TEST_P(MountedVolumes, KeepdirsStopsWithAnErrorWhenTheServerIsLost) {
    struct row {
        const char* option;
        bool fillers_before;
    };
    for (const row r : {row{"/A", false}, row{"/R", true}}) {
        SCOPED_TRACE(r.option);
        testing_support::temp_dir logs;
        const fs::path base = share.root() / "net", stored = share.server_side() / "net";
        fs::remove_all(stored);
        const auto leaves = lay_out_tree(stored, 40, r.fillers_before);
        const std::string before = tree_of(stored / "sys/TREE");
        fs::create_directories(stored / "state");
        std::ofstream(stored / "state/drives") << "H: /tmp\n";

        result walk;
        std::thread runner([&] {
            walk = run_program(base, "keepdirs", {r.option, "/D=SYS:TREE"}, logs);
        });
        // Stopped once the walk has made or removed a few dozen fillers.
        const int start = fillers_in(leaves);
        for (int i = 0; i < 600 && std::abs(fillers_in(leaves) - start) < 30; ++i)
            std::this_thread::sleep_for(10ms);
        share.stop_server();
        runner.join();
        ASSERT_TRUE(share.start_server()) << share.logs();

        EXPECT_EQ(walk.status, 1) << walk.out << walk.err;
        EXPECT_THAT(walk.out + walk.err, ::testing::HasSubstr("rror")) << walk.out << walk.err;
        const int moved = std::abs(fillers_in(leaves) - start);
        EXPECT_GT(moved, 0);
        EXPECT_LT(moved, static_cast<int>(leaves.size())) << "the walk ended before the server";
        // Nothing but fillers changed.
        std::string after = tree_of(stored / "sys/TREE"), expected = before;
        for (std::string* listing : {&after, &expected}) {
            std::string kept;
            std::istringstream lines(*listing);
            for (std::string line; std::getline(lines, line);)
                if (line.find("filler.@@@") == std::string::npos) kept += line + "\n";
            *listing = kept;
        }
        EXPECT_EQ(after, expected);
    }
}

// A save to H: on the share with the server lost: rostview shows the save's
// own box and the report saved before is as it was.
TEST_P(MountedVolumes, RostviewSaveWithTheServerLostKeepsTheOldReport) {
    const fs::path base = share.root() / "net", stored = share.server_side() / "net";
    lay_out_demo(base);
    const std::string old_report = "USERID: OLD NAME: Report \r\n";
    std::ofstream(stored / "home/ROSTER.TXT", std::ios::binary) << old_report;
    testing_support::temp_dir work;
    auto term = start_rostview(base, work);
    save_first_class(*term, false);
    share.stop_server();
    term->send_keys("F10");
    EXPECT_TRUE(term->wait_for("not be opened.", 30s)) << term->capture();
    term->send_keys("Escape");
    EXPECT_TRUE(term->wait_for("File Name..[H:\\ROSTER.TXT", 20s)) << term->capture();
    ASSERT_TRUE(share.start_server()) << share.logs();
    EXPECT_EQ(read_file(stored / "home/ROSTER.TXT"), old_report);
}

// rostview started while the share does not answer: the box of a critical
// error (Drive Not Ready, or the disk I/O box with a code from 19 to 31)
// comes first, not "no classes" or the code of a missing path (3).
TEST_P(MountedVolumes, RostviewStartedWithTheServerLostShowsACriticalError) {
    const fs::path base = share.root() / "net";
    lay_out_demo(base);
    testing_support::temp_dir work;
    std::ofstream(work.path() / "drives") << "H: " << work.str() << "\n";
    share.stop_server();
    auto term = start_rostview(base, work);
    std::string screen;
    std::smatch code;
    const std::regex code_line("Code: ([0-9]+)");
    for (int i = 0; i < 1500; ++i) {
        screen = term->capture();
        if (screen.find("Drive Not Ready.") != std::string::npos ||
            std::regex_search(screen, code, code_line) ||
            screen.find("There are no") != std::string::npos)
            break;
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_THAT(screen, ::testing::Not(::testing::HasSubstr("There are no"))) << screen;
    if (screen.find("Drive Not Ready.") == std::string::npos) {
        ASSERT_TRUE(std::regex_search(screen, code, code_line)) << screen;
        const int number = std::stoi(code[1]);
        EXPECT_GE(number, 19) << screen;
        EXPECT_LE(number, 31) << screen;
    }
    for (int i = 0; i < 5 && !term->wait_exit(2s); ++i)
        term->send_keys("Escape");
}

// The table's lines, in order.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The files beside the table other than the table and its lock.
std::set<std::string> left_beside(const fs::path& state) {
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(state))
        left.insert(entry.path().filename().string());
    left.erase("drives");
    left.erase("drives.lock");
    return left;
}

// The drive table on the share while another program holds it open and
// readers use it: every crsmap run ends with 0 and leaves the table right,
// every reader finds it, and no temporary file stays behind.
TEST_P(MountedVolumes, CrsmapKeepsEveryMappingUnderContention) {
    testing_support::temp_dir logs;
    const fs::path base = share.root() / "net", stored = share.server_side() / "net";
    lay_out_demo(base);
    const std::string table = read_file(stored / "state/drives");
    const std::string mapped = table + "P: SYS:COURSES\nQ: DATA:COURSES\nR: ARCHIVE:COURSES\n";
    const result first_read = run_program(base, "menutool", {"/P=K:\\S.MNU"}, logs, "first");
    ASSERT_EQ(first_read.status, 0) << first_read.err;
    ASSERT_NE(first_read.out, "");

    std::ifstream holder(base / "state/drives");
    ASSERT_TRUE(holder.is_open());
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0}, failed_reads{0};
    std::mutex first_failure_lock;
    std::string first_failure; // what the first reader that failed said
    std::vector<std::thread> readers;
    for (int n = 0; n < 2; ++n)
        readers.emplace_back([&, n] {
            for (int i = 0; writing && i < 400; ++i) {
                const result r = run_program(base, "menutool", {"/P=K:\\S.MNU"}, logs,
                                             "reader" + std::to_string(n));
                ++reads;
                if (r.status != 0 || r.out != first_read.out) {
                    if (++failed_reads == 1) {
                        const std::lock_guard hold(first_failure_lock);
                        first_failure =
                            "status " + std::to_string(r.status) + ": " + r.err + " / " + r.out;
                    }
                }
            }
        });
    int wrong = 0;
    for (int i = 0; i < 30; ++i) {
        const bool map = i % 2 == 0;
        const result r = run_program(
            base, "crsmap", map ? std::vector<std::string>{} : std::vector<std::string>{"x"}, logs,
            "writer");
        const std::string now = read_file(stored / "state/drives");
        if (r.status != 0 || now != (map ? mapped : table)) {
            ++wrong;
            std::string files;
            for (const auto& entry : fs::directory_iterator(stored / "state"))
                files += " " + entry.path().filename().string();
            ADD_FAILURE() << "run " << i << ": status " << r.status << r.err << ", files" << files
                          << ", table:\n"
                          << now;
        }
    }
    writing = false;
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(failed_reads.load(), 0)
        << "of " << reads.load() << " reads; the first: " << first_failure;
    // The holder's file goes once it is closed (sshfs keeps a replaced open
    // file under a hidden name until then).
    holder.close();
    for (int i = 0; i < 50 && !left_beside(stored / "state").empty(); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_THAT(left_beside(stored / "state"), ::testing::IsEmpty());
}

// The server lost while crsmap changes the table over and over: the table
// is always whole (the hand-written lines, then course drives, each at most
// once), or, where the loss fell inside a rename, the new table left beside
// it is; and once the server is back the next change maps every course
// drive and leaves no temporary file behind.
TEST_P(MountedVolumes, CrsmapChangeWithTheServerLostLosesNothing) {
    testing_support::temp_dir logs;
    const fs::path base = share.root() / "net", stored = share.server_side() / "net";
    lay_out_demo(base);
    const auto hand_written = lines_of(read_file(stored / "state/drives"));
    const std::set<std::string> course_drives = {"P: SYS:COURSES", "Q: DATA:COURSES",
                                                 "R: ARCHIVE:COURSES"};
    auto whole = [&](const std::string& table) {
        const auto lines = lines_of(table);
        if (lines.size() < hand_written.size() ||
            !std::equal(hand_written.begin(), hand_written.end(), lines.begin()))
            return false;
        const std::set<std::string> rest(lines.begin() + static_cast<long>(hand_written.size()),
                                         lines.end());
        return rest.size() == lines.size() - hand_written.size() &&
               std::includes(course_drives.begin(), course_drives.end(), rest.begin(), rest.end());
    };
    std::atomic<bool> running{true};
    std::atomic<int> runs{0};
    std::thread changer([&] {
        for (int i = 0; running && i < 2000; ++i, ++runs)
            run_program(base, "crsmap",
                        i % 2 ? std::vector<std::string>{"x"} : std::vector<std::string>{}, logs,
                        "changer");
    });
    for (int i = 0; i < 500 && runs < 5; ++i)
        std::this_thread::sleep_for(10ms);
    share.stop_server();
    std::this_thread::sleep_for(1s);
    running = false;
    changer.join();
    // What the next change starts from: the table, or, where the server was
    // lost in the middle of smbnetfs' rename (it removes the old file first),
    // the newest new table left beside it, which that change takes in.
    fs::path standing = stored / "state/drives";
    if (!fs::exists(standing)) {
        std::vector<fs::path> left;
        for (const auto& name : left_beside(stored / "state"))
            if (name.starts_with("drives.new-")) left.push_back(stored / "state" / name);
        if (!left.empty())
            standing =
                *std::max_element(left.begin(), left.end(), [](const auto& a, const auto& b) {
                    return fs::last_write_time(a) < fs::last_write_time(b);
                });
    }
    const std::string at_loss = read_file(standing);
    EXPECT_TRUE(whole(at_loss)) << standing << ":\n" << at_loss;
    ASSERT_TRUE(share.start_server()) << share.logs();

    result r;
    for (int i = 0; i < 100; ++i) {
        r = run_program(base, "crsmap", {}, logs);
        if (r.status == 0) break;
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string after = read_file(stored / "state/drives");
    EXPECT_TRUE(whole(after)) << after;
    EXPECT_EQ(lines_of(after).size(), hand_written.size() + course_drives.size()) << after;
    EXPECT_THAT(left_beside(stored / "state"), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Mounts, MountedVolumes,
                         ::testing::Values(server_kind::samba, server_kind::sshfs),
                         servers_testing::kind_name);

} // namespace
