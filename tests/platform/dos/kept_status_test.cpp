// The status of an entry read last stands for the next look at the same
// entry through the same directory handle for a moment: what this program
// changes is seen at once, what another program changes once the moment has
// passed, and a link's target is looked up each time.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "platform/dos/kept_status.h"
#include "tests/platform/dos/server_fixture.h"

namespace {

namespace fs = std::filesystem;

class DosKeptStatus : public server_test {
  protected:
    ~DosKeptStatus() override {
        dta_set(nullptr);
        dos_close_all(3);
        kept_status_keep_for(std::chrono::microseconds::zero());
    }

    // A search for `pattern` in `record`, left in progress.
    static int search(dos_search_record& record, const std::string& pattern, std::uint8_t mask) {
        dta_set(&record);
        return dos_find_first(pattern, mask);
    }
};

// The length an open for reading finds, or the open's error as a negative.
std::int64_t open_length(const std::string& path) {
    int handle = -1;
    if (int err = dos_open(path, dos_access::read, dos_mode::binary, handle)) return -err;
    std::uint32_t length = 0;
    EXPECT_EQ(dos_file_length(handle, length), dos_ok);
    EXPECT_EQ(dos_close(handle), dos_ok);
    return length;
}

int write_file(const std::string& path, std::string_view data) {
    int handle = -1;
    if (int err = dos_open(path, dos_access::write, dos_mode::binary, handle)) return err;
    std::size_t done = 0;
    const int err = dos_write(handle, data, done);
    EXPECT_EQ(dos_close(handle), dos_ok);
    return err;
}

int create_file(const std::string& path) {
    int handle = -1;
    if (int err = dos_create(path, dos_mode::binary, handle)) return err;
    return dos_close(handle);
}

// Kept for an hour, each status would stand for every later look; a change
// made through the DOS services must still be seen by the very next one.
TEST_F(DosKeptStatus, ChangesMadeByTheProgramAreSeenAtOnce) {
    kept_status_keep_for(std::chrono::hours(1));
    struct change {
        const char* what;
        std::string before;
        std::function<int(const std::string& path)> make;
        std::int64_t length_after; // or the open's error, negative
    };
    const change changes[] = {
        {"written through an open for writing", "",
         [](const std::string& p) { return write_file(p, "data"); }, 4},
        {"written through a handle opened before the look", "",
         [](const std::string& p) {
             int handle = -1;
             if (int err = dos_open(p, dos_access::write, dos_mode::binary, handle)) return err;
             EXPECT_EQ(open_length(p), 0);
             std::size_t done = 0;
             const int err = dos_write(handle, "data", done);
             EXPECT_EQ(dos_close(handle), dos_ok);
             return err;
         },
         4},
        {"made anew by a create", "12345", [](const std::string& p) { return create_file(p); }, 0},
        {"deleted", "", [](const std::string& p) { return dos_delete(p); },
         -dos_err_file_not_found},
    };
    for (const change& c : changes) {
        SCOPED_TRACE(c.what);
        tmp.write("sys/d/f.dat", c.before);
        dos_search_record record;
        ASSERT_EQ(search(record, "SYS:D\\f.dat", 0x00), dos_ok);
        ASSERT_EQ(record.size, c.before.size());
        ASSERT_EQ(open_length("SYS:D\\f.dat"), static_cast<std::int64_t>(c.before.size()));
        ASSERT_EQ(c.make("SYS:D\\f.dat"), dos_ok);
        EXPECT_EQ(open_length("SYS:D\\f.dat"), c.length_after);
    }
}

TEST_F(DosKeptStatus, AnotherProgramsChangeIsSeenOnceTheMomentHasPassed) {
    tmp.write("sys/d/f.dat", "");
    dos_search_record record;
    ASSERT_EQ(search(record, "SYS:D\\f.dat", 0x00), dos_ok);
    ASSERT_EQ(record.size, 0u);
    tmp.write("sys/d/f.dat", "data");
    std::this_thread::sleep_for(status_kept_for * 2);
    EXPECT_EQ(open_length("SYS:D\\f.dat"), 4);
}

// Two directories hold a file of one name, each with a search in progress.
// The status read last, of the first one's, does not answer for the other.
TEST_F(DosKeptStatus, AStatusStandsForItsOwnDirectoryHandleOnly) {
    kept_status_keep_for(std::chrono::hours(1));
    tmp.write("sys/a/f.dat", "");
    tmp.write("sys/b/f.dat", "12345");
    tmp.write("sys/b/g.txt", "");
    dos_search_record in_b, in_a;
    ASSERT_EQ(search(in_b, "SYS:B\\*.txt", 0x00), dos_ok);
    ASSERT_EQ(search(in_a, "SYS:A\\f.dat", 0x00), dos_ok);
    EXPECT_EQ(open_length("SYS:B\\f.dat"), 5);
    EXPECT_EQ(open_length("SYS:A\\f.dat"), 0);
}

TEST_F(DosKeptStatus, ALinksTargetIsLookedUpEachTime) {
    kept_status_keep_for(std::chrono::hours(1));
    tmp.write("data/target.dat", "12345");
    tmp.mkdir("sys/d");
    fs::create_symlink(host("data/target.dat"), host("sys/d/f.dat"));
    dos_search_record record;
    ASSERT_EQ(search(record, "SYS:D\\*.*", 0x00), dos_ok);
    ASSERT_EQ(record.name, "f.dat");
    ASSERT_EQ(record.size, 5u);
    ASSERT_EQ(open_length("SYS:D\\f.dat"), 5);
    tmp.write("data/target.dat", "1234567");
    EXPECT_EQ(open_length("SYS:D\\f.dat"), 7);
}

} // namespace
