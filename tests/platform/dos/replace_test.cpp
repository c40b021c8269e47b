// A DOS create replaces the file named whole at the close, or not at all.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "tests/platform/dos/refused_rename.h"
#include "tests/platform/dos/server_fixture.h"

namespace {

namespace fs = std::filesystem;

class DosReplace : public server_test {
  protected:
    ~DosReplace() override { dos_close_all(3); }

    // The names in a directory below the temporary one.
    std::set<std::string> names_in(const std::string& rel) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(tmp.path() / rel))
            names.insert(entry.path().filename().string());
        return names;
    }

    // Creates `path` and writes `data` in pieces of `piece` bytes.
    int create_and_write(const std::string& path, const std::string& data, std::size_t piece) {
        int handle = -1;
        EXPECT_EQ(dos_create(path, dos_mode::binary, handle), dos_ok);
        for (std::size_t at = 0; at < data.size(); at += piece) {
            std::size_t done = 0;
            EXPECT_EQ(dos_write(handle, std::string_view(data).substr(at, piece), done), dos_ok);
        }
        return handle;
    }
};

// Two handles on one name, written turn about: the file holds one of the
// two reports whole (the one closed last), never a mix of both.
TEST_F(DosReplace, TwoSavesAtOnceLeaveOneWholeReport) {
    const std::string first(5000, 'A');
    const std::string second(1300, 'b');
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "over an old report" : "a new name");
        if (existing) tmp.write("sys/SAME.TXT", std::string(9000, 'o'));
        int a = -1;
        int b = -1;
        ASSERT_EQ(dos_create("SYS:SAME.TXT", dos_mode::binary, a), dos_ok);
        ASSERT_EQ(dos_create("SYS:SAME.TXT", dos_mode::binary, b), dos_ok);
        for (std::size_t at = 0; at < first.size(); at += 250) {
            std::size_t done = 0;
            ASSERT_EQ(dos_write(a, first.substr(at, 250), done), dos_ok);
            if (at < second.size()) {
                ASSERT_EQ(dos_write(b, second.substr(at, 250), done), dos_ok);
            }
        }
        ASSERT_EQ(dos_close(b), dos_ok);
        EXPECT_EQ(tmp.read("sys/SAME.TXT"), second);
        ASSERT_EQ(dos_close(a), dos_ok);
        EXPECT_EQ(tmp.read("sys/SAME.TXT"), first);
        EXPECT_EQ(names_in("sys"), std::set<std::string>{"SAME.TXT"});
        fs::remove(tmp.path() / "sys/SAME.TXT");
    }
}

// Two programs saving the same name over and over, and a reader: every
// look at the file finds the old report or one of the two whole.
TEST_F(DosReplace, ProgramsSavingTogetherNeverShowHalfAReport) {
    const std::string old_report = std::string(3000, 'o');
    tmp.write("sys/SAME.TXT", old_report);
    auto saver = [this](char fill, std::size_t size) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        const std::string report(size, fill);
        for (int round = 0; round < 200; ++round) {
            const int handle = create_and_write("SYS:SAME.TXT", report, 512);
            if (dos_close(handle) != dos_ok) ::_exit(1);
        }
        ::_exit(0);
    };
    const pid_t one = saver('A', 20000);
    const pid_t two = saver('b', 7000);
    std::vector<pid_t> running = {one, two};
    while (!running.empty()) {
        const std::string now = tmp.read("sys/SAME.TXT");
        const bool whole =
            now == old_report || now == std::string(20000, 'A') || now == std::string(7000, 'b');
        if (!whole) ADD_FAILURE() << "a look found " << now.size() << " bytes of a mix";
        std::erase_if(running, [](pid_t pid) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) != pid) return false;
            EXPECT_EQ(status, 0);
            return true;
        });
        if (!whole) break;
    }
    for (pid_t pid : running)
        ::waitpid(pid, nullptr, 0);
    const std::string last = tmp.read("sys/SAME.TXT");
    EXPECT_TRUE(last == std::string(20000, 'A') || last == std::string(7000, 'b'));
    EXPECT_EQ(names_in("sys"), std::set<std::string>{"SAME.TXT"});
}

// What a create leaves at each step, on each kind of target.
TEST_F(DosReplace, TheFileChangesAtTheCloseAndKeepsWhatItWas) {
    struct row {
        const char* what;
        std::function<void()> before;
        std::string path;
        bool close; // else the program ends with the handle open
        std::string after;
    };
    const std::string report = "NAME: S1 \r\nNAME: S2 \r\n";
    const row rows[] = {
        {"a new name", [] {}, "SYS:NEW.TXT", true, report},
        {"a new name, left open at the end", [] {}, "SYS:NEW.TXT", false, ""},
        {"an old report", [this] { tmp.write("sys/NEW.TXT", "old"); }, "SYS:new.txt", true, report},
        {"an old report, left open at the end", [this] { tmp.write("sys/NEW.TXT", "old"); },
         "SYS:NEW.TXT", false, "old"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove(tmp.path() / "sys/NEW.TXT");
        r.before();
        const bool existed = fs::exists(tmp.path() / "sys/NEW.TXT");
        const int handle = create_and_write(r.path, report, 7);
        // While the handle is open, the old file (or none) is what others see.
        EXPECT_EQ(fs::exists(tmp.path() / "sys/NEW.TXT"), existed);
        if (existed) {
            EXPECT_EQ(tmp.read("sys/NEW.TXT"), "old");
        }
        if (r.close) {
            EXPECT_EQ(dos_close(handle), dos_ok);
        } else {
            dos_close_all(3);
        }
        const bool there = fs::exists(tmp.path() / "sys/NEW.TXT");
        EXPECT_EQ(there, existed || r.close);
        if (there) {
            EXPECT_EQ(tmp.read("sys/NEW.TXT"), r.after);
        }
        EXPECT_EQ(names_in("sys").size(), there ? 1u : 0u);
    }
}

// The new file takes the old one's mode; a link named stays a link and its
// file is replaced; a device is written as itself.
TEST_F(DosReplace, ModeLinksAndDevicesStayAsTheyWere) {
    tmp.write("sys/KEPT.TXT", "old");
    fs::permissions(tmp.path() / "sys/KEPT.TXT", fs::perms(0640));
    tmp.write("data/real/REPORT.TXT", "old");
    fs::create_symlink("../data/real/REPORT.TXT", tmp.path() / "sys/LINKED.TXT");
    fs::create_symlink("LINKED.TXT", tmp.path() / "sys/LINK2.TXT");
    fs::create_symlink("/dev/null", tmp.path() / "sys/NULL.TXT");

    for (const char* path : {"SYS:KEPT.TXT", "SYS:LINK2.TXT", "SYS:NULL.TXT"}) {
        SCOPED_TRACE(path);
        const int handle = create_and_write(path, std::string("new ") + path, 3);
        EXPECT_EQ(dos_close(handle), dos_ok);
    }
    EXPECT_EQ(tmp.read("sys/KEPT.TXT"), "new SYS:KEPT.TXT");
    EXPECT_EQ(fs::status(tmp.path() / "sys/KEPT.TXT").permissions(), fs::perms(0640));
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "sys/LINKED.TXT"));
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "sys/LINK2.TXT"));
    EXPECT_EQ(tmp.read("data/real/REPORT.TXT"), "new SYS:LINK2.TXT");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(names_in("sys"),
              (std::set<std::string>{"KEPT.TXT", "LINKED.TXT", "LINK2.TXT", "NULL.TXT"}));
    EXPECT_EQ(names_in("data/real"), std::set<std::string>{"REPORT.TXT"});
}

// The rename that puts the new file in place, refused by a file server for
// a while (another program holds the old file open): it is made again for
// a bounded time; refused for longer, the close fails and the old file
// stays whole.
TEST_F(DosReplace, ARenameRefusedForAMomentIsMadeAgain) {
    struct row {
        int refusals;
        int error;
        bool replaced;
    };
    refused_renames server;
    const row rows[] = {
        {3, EBUSY, true},
        {5, ETXTBSY, true},
        {1000000, EBUSY, false},
        {1, EACCES, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.refusals) + " refusals, errno " + std::to_string(r.error));
        tmp.write("sys/HELD.TXT", "old");
        server.refuse(r.refusals, r.error);
        const int handle = create_and_write("SYS:HELD.TXT", "new", 1);
        const int closed = dos_close(handle);
        EXPECT_EQ(closed == dos_ok, r.replaced);
        EXPECT_EQ(tmp.read("sys/HELD.TXT"), r.replaced ? "new" : "old");
        EXPECT_EQ(names_in("sys"), std::set<std::string>{"HELD.TXT"});
    }
}

// A file of the user's in a directory where the user may make no new file
// is still saved: there it is truncated and written in place.
TEST_F(DosReplace, AFileInADirectoryThatTakesNoNewFileIsWrittenInPlace) {
    tmp.write("sys/shut/REPORT.TXT", "old");
    fs::permissions(tmp.path() / "sys/shut", fs::perms(0555));
    struct reopened {
        fs::path dir;
        ~reopened() { fs::permissions(dir, fs::perms(0755)); }
    } reopen{tmp.path() / "sys/shut"};
    if (::access(reopen.dir.c_str(), W_OK) == 0)
        GTEST_SKIP() << "this user makes files in directories without write permission";
    const int handle = create_and_write("SYS:SHUT\\REPORT.TXT", "new report", 4);
    EXPECT_EQ(dos_close(handle), dos_ok);
    EXPECT_EQ(tmp.read("sys/shut/REPORT.TXT"), "new report");
    int refused = -1;
    EXPECT_EQ(dos_create("SYS:SHUT\\OTHER.TXT", dos_mode::binary, refused), dos_err_access_denied);
    EXPECT_EQ(names_in("sys/shut"), std::set<std::string>{"REPORT.TXT"});
}

} // namespace
