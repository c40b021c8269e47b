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

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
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
    std::string line = "cd " + shell_quote(base.string()) +
                       " && NW_USER=SMITH NW_VOLUMES=" +
                       shell_quote("SYS=" + (base / "sys").string() + ":DATA=" +
                                   (base / "data").string() + ":ARCHIVE=" +
                                   (base / "archive").string()) +
                       " NW_DRIVES=" + shell_quote((base / "state/drives").string()) +
                       " timeout 90 " + shell_quote(built_program(program));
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
    std::ofstream(base / "state/drives") << "H: " << (base / "home").string()
                                         << "\nK: SYS:CLASSES\\T1\\KVX102\n";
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

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
        text.replace(at, from.size(), to), at += to.size();
    return text;
}

// rostview as teacher T1 in a tmux terminal, the help files in `work`.
std::unique_ptr<testing_support::tmux_session> start_rostview(const fs::path& base,
                                                              const testing_support::temp_dir& work) {
    for (const char* help : {"ROSTVIEW.HLP", "ROSTVIE1.HLP", "ROSTVPRT.HLP", "ROSTVSAV.HLP"})
        fs::copy_file(fs::path(testing_support::env_or("KVX_SOURCE_DIR", ".")) / "rostview/help" / help,
                      work.path() / help, fs::copy_options::overwrite_existing);
    const std::string settings =
        "NW_VOLUMES=" + shell_quote("SYS=" + (base / "sys").string()) +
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
        o.printed = work.read("printer.out");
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
    EXPECT_EQ(there.printed, here.printed);
}

INSTANTIATE_TEST_SUITE_P(Mounts, MountedVolumes,
                         ::testing::Values(server_kind::samba, server_kind::sshfs),
                         servers_testing::kind_name);

} // namespace
