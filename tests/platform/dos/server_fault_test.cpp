// The DOS file services on a file server that is lost or fails: every call
// gives the critical error of what the server did (21 where it does not
// answer, 29, 30 or 31 where it answers with an error), never a missing file
// or path, and a directory search cut short is never taken for the whole
// directory. The server is the tests' own FUSE layer, failing chosen calls.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/dos/kept_status.h"
#include "tests/support/fault_fs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class DosServerFault : public ::testing::Test {
  protected:
    testing_support::temp_dir tmp;
    testing_support::fault_fs fs{tmp};
    testing_support::scoped_env volumes{"NW_VOLUMES", "SYS=" + fs.mount() + "/sys"};
    testing_support::scoped_env drives{"NW_DRIVES", tmp.str() + "/drives"};

    void SetUp() override {
        KVX_REQUIRE_FAULT_FS(fs);
        // Every look at an entry asks the server.
        kept_status_keep_for(std::chrono::microseconds(1));
        tmp.write("backing/sys/CLASSES/KVX101/S.MNU", "menu line\r\n");
        tmp.write("backing/sys/CLASSES/KVX101/KVX101.ITM", std::string(10000, 'x'));
        for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT", "F.TXT"})
            tmp.write(std::string("backing/sys/LIST/") + name, "");
    }
    void TearDown() override {
        fs.heal();
        dos_close_all(3);
        kept_status_keep_for(std::chrono::microseconds(0));
    }
};

// One DOS call against the server: `prepare` runs while the server still
// answers, `call` after it has begun to fail, and gives the DOS result.
struct fault_case {
    const char* what;
    int host_error;
    const char* calls; // fault_fs.cpp's letters
    std::function<void()> prepare;
    std::function<int()> call;
    int dos_error;
};

int open_read(const char* path) {
    int handle = -1;
    return dos_open(path, dos_access::read, dos_mode::binary, handle);
}

int handle_opened = -1;

void open_for(const char* path, dos_access access) {
    ASSERT_EQ(dos_open(path, access, dos_mode::binary, handle_opened), dos_ok);
}

int read_opened() {
    char buffer[100];
    std::size_t done = 0;
    return dos_read(handle_opened, buffer, done);
}

int write_opened() {
    std::size_t done = 0;
    int err = dos_write(handle_opened, "a report line\n", done);
    // What a program sees of its write by the time it closes the file.
    int closed = dos_close(handle_opened);
    return err ? err : closed;
}

// Every entry of a search of `pattern`, then the result that ended it.
int search_to_the_end(const char* pattern, int& found) {
    found = 0;
    int err = dos_find_first(pattern, 0x10);
    while (err == dos_ok) {
        ++found;
        err = dos_find_next();
    }
    return err;
}

TEST_F(DosServerFault, EveryCallGivesTheServersCriticalError) {
    const auto none = [] {};
    const auto opened_for_reading = [] {
        open_for("SYS:CLASSES\\KVX101\\S.MNU", dos_access::read);
    };
    const auto opened_for_writing = [] {
        open_for("SYS:CLASSES\\KVX101\\S.MNU", dos_access::write);
    };
    const auto open_menu = [] { return open_read("SYS:CLASSES\\KVX101\\S.MNU"); };
    const auto create_report = [] {
        int handle = -1;
        return dos_create("SYS:CLASSES\\KVX101\\REPORT.TXT", dos_mode::text, handle);
    };
    const auto search_classes = [] {
        int found = 0;
        return search_to_the_end("SYS:CLASSES\\*.*", found);
    };
    const auto delete_menu = [] { return dos_delete("SYS:CLASSES\\KVX101\\S.MNU"); };
    // clang-format off
    const fault_case cases[] = {
        // The server does not answer: drive not ready, whatever the call.
        {"open, not connected", ENOTCONN, "*", none, open_menu, dos_err_drive_not_ready},
        {"open, timed out", ETIMEDOUT, "a", none, open_menu, dos_err_drive_not_ready},
        {"open, host down", EHOSTDOWN, "a", none, open_menu, dos_err_drive_not_ready},
        {"open, host unreachable", EHOSTUNREACH, "a", none, open_menu, dos_err_drive_not_ready},
        {"open, link severed", ENOLINK, "a", none, open_menu, dos_err_drive_not_ready},
        {"open, network down", ENETDOWN, "a", none, open_menu, dos_err_drive_not_ready},
        {"open, connection reset", ECONNRESET, "a", none, open_menu, dos_err_drive_not_ready},
        {"read, not connected", ENOTCONN, "r", opened_for_reading, read_opened, dos_err_drive_not_ready},
        {"write, connection aborted", ECONNABORTED, "w", opened_for_writing, write_opened, dos_err_drive_not_ready},
        {"search, communication error", ECOMM, "n", none, search_classes, dos_err_drive_not_ready},
        // The server answers with an error: by what was asked.
        {"open, I/O error", EIO, "a", none, open_menu, dos_err_general_failure},
        {"open, stale handle", ESTALE, "a", none, open_menu, dos_err_general_failure},
        {"open of a file's host handle, I/O error", EIO, "o", none,
         [] { open_for("SYS:CLASSES\\KVX101\\S.MNU", dos_access::read); return read_opened(); },
         dos_err_general_failure},
        {"read, I/O error", EIO, "r", opened_for_reading, read_opened, dos_err_read_fault},
        {"read, remote I/O error", EREMOTEIO, "r", opened_for_reading, read_opened, dos_err_read_fault},
        {"write, I/O error", EIO, "w", opened_for_writing, write_opened, dos_err_write_fault},
        {"create, I/O error", EIO, "o", none, create_report, dos_err_general_failure},
        {"create, stale handle", ESTALE, "a", none, create_report, dos_err_general_failure},
        {"delete, I/O error", EIO, "u", none, delete_menu, dos_err_general_failure},
        {"search, directory not opened", EIO, "d", none, search_classes, dos_err_general_failure},
        {"search, directory not read", EIO, "n", none, search_classes, dos_err_read_fault},
        {"a name in another spelling, directory not read", EIO, "n", none,
         [] { return open_read("SYS:CLASSES\\KVX101\\s.mnu"); }, dos_err_read_fault},
        {"a directory in another spelling, directory not read", EIO, "n", none,
         [] { return open_read("SYS:classes\\KVX101\\S.MNU"); }, dos_err_read_fault},
        {"a drive's directory, not connected", ENOTCONN, "a", none,
         [] { return open_read("K:\\KVX101\\S.MNU"); }, dos_err_drive_not_ready},
    };
    // clang-format on
    tmp.write("drives", "K: SYS:CLASSES\n");
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs.heal();
        c.prepare();
        fs.fail(c.host_error, c.calls);
        EXPECT_EQ(c.call(), c.dos_error);
        fs.heal();
        dos_close_all(3);
    }
    // Once the server answers again, so do the calls, and nothing was lost.
    EXPECT_EQ(open_read("SYS:CLASSES\\KVX101\\s.mnu"), dos_ok);
    EXPECT_EQ(open_read("K:\\KVX101\\S.MNU"), dos_ok);
    EXPECT_EQ(tmp.read("backing/sys/CLASSES/KVX101/S.MNU"), "menu line\r\n");
}

// A listing that fails part way gives the entries read before, then the
// server's error, on this and every later call: never "no more files".
// A client that renames in two steps took the old report away and then
// lost its server: the save fails, and the new report, the one copy left,
// stays beside where it belongs.
TEST_F(DosServerFault, ASaveWhoseRenameTookTheOldFileAwayKeepsTheNewOne) {
    tmp.write("backing/sys/OUT/REPORT.TXT", "the old report\n");
    fs.fail(EIO, "m");
    int handle = -1;
    ASSERT_EQ(dos_create("SYS:OUT\\REPORT.TXT", dos_mode::binary, handle), dos_ok);
    std::size_t done = 0;
    ASSERT_EQ(dos_write(handle, "the new report\n", done), dos_ok);
    EXPECT_EQ(dos_close(handle), dos_err_write_fault);
    fs.heal();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / "backing/sys/OUT"))
        left.push_back(entry.path().filename().string());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].rfind(".REPORT.TXT.new-", 0), 0u) << left[0];
    EXPECT_EQ(tmp.read("backing/sys/OUT/" + left[0]), "the new report\n");
}

TEST_F(DosServerFault, ASearchCutShortEndsWithTheErrorNotNoMoreFiles) {
    int whole = 0;
    ASSERT_EQ(search_to_the_end("SYS:LIST\\*.TXT", whole), dos_err_no_more_files);
    ASSERT_EQ(whole, 6);
    struct row {
        int host_error;
        int after; // entries of the listing, "." and ".." among them, before it fails
        int dos_error;
    };
    for (const row& r : {row{EIO, 4, dos_err_read_fault}, row{ENOTCONN, 5, dos_err_drive_not_ready},
                         row{ESTALE, 2, dos_err_read_fault}}) {
        SCOPED_TRACE(r.after);
        fs.fail(r.host_error, "n", r.after);
        int found = 0;
        EXPECT_EQ(search_to_the_end("SYS:LIST\\*.TXT", found), r.dos_error);
        EXPECT_LT(found, whole);
        EXPECT_EQ(dos_find_next(), r.dos_error);
        fs.heal();
    }
    // The search after a failed one reads the directory again, whole.
    int again = 0;
    EXPECT_EQ(search_to_the_end("SYS:LIST\\*.TXT", again), dos_err_no_more_files);
    EXPECT_EQ(again, whole);
}

} // namespace
