// A file opened for reading is opened on the host only at its first read,
// seek or end test, and only when its DOS path still leads to the file the
// open found: a handle never gives another file's bytes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "tests/platform/dos/server_fixture.h"

namespace {

namespace fs = std::filesystem;

class DosDeferredOpen : public server_test {
  protected:
    ~DosDeferredOpen() override { dos_close_all(3); }
};

// Reads up to `size` bytes and appends them to `got`.
int read_some(int handle, std::size_t size, std::string& got) {
    std::string buffer(size, '\0');
    std::size_t done = 0;
    const int err = dos_read(handle, buffer, done);
    got.append(buffer, 0, done);
    return err;
}

// Tests the end of the file and appends what it found to `got`.
int end_test(int handle, std::string& got) {
    bool at_end = false;
    const int err = dos_eof(handle, at_end);
    if (err == dos_ok) got += at_end ? "<end>" : "<more>";
    return err;
}

const std::string content = std::string("one\r\ntwo\r\n\x1A") + '\0' + "\xFF";
const std::string others = "THE OTHER FILE'S BYTES";

// What a handle gives from its first use on, as text: the bytes read, and
// the positions and end tests on the way. The first error ends it.
struct first_use {
    const char* what;
    dos_mode mode;
    std::function<int(int handle, std::string& got)> use;
    std::string unchanged; // what it gives when the file is the one opened
};

const first_use uses[] = {
    {"text read", dos_mode::text, [](int h, std::string& got) { return read_some(h, 64, got); },
     "one\ntwo\n"},
    {"binary read", dos_mode::binary, [](int h, std::string& got) { return read_some(h, 64, got); },
     content},
    {"seek from the end", dos_mode::binary,
     [](int h, std::string& got) {
         std::uint32_t position = 0;
         if (int err = dos_seek(h, -2, dos_origin::end, position)) return err;
         got += std::to_string(position) + ":";
         return read_some(h, 64, got);
     },
     std::string("11:") + '\0' + "\xFF"},
    {"end test", dos_mode::binary,
     [](int h, std::string& got) {
         if (int err = end_test(h, got)) return err;
         if (int err = read_some(h, 64, got)) return err;
         return end_test(h, got);
     },
     "<more>" + content + "<end>"},
};

// Between the open and the first use, the file or the way to it changes;
// the handle gives its file's bytes or, when the path now leads elsewhere
// or nowhere, 2 and nothing.
TEST_F(DosDeferredOpen, FirstUseGivesTheOpenedFileOrFails) {
    struct change {
        const char* what;
        const char* path; // the path opened
        std::function<void()> make;
        bool same_file; // the path still leads to the file opened
    } const changes[] = {
        {"nothing", "SYS:D\\DATA.BIN", [] {}, true},
        {"renamed away and back", "SYS:D\\data.bin",
         [this] {
             fs::rename(host("sys/d/data.bin"), host("sys/d/away"));
             fs::rename(host("sys/d/away"), host("sys/d/data.bin"));
         },
         true},
        {"renamed over by another file", "SYS:D\\DATA.BIN",
         [this] {
             std::ofstream(host("sys/d/new.tmp")) << others;
             fs::rename(host("sys/d/new.tmp"), host("sys/d/data.bin"));
         },
         false},
        {"removed", "SYS:D\\DATA.BIN", [this] { fs::remove(host("sys/d/data.bin")); }, false},
        // The host may give the new file the inode number of the one removed.
        {"removed and another file made under its name", "SYS:D\\DATA.BIN",
         [this] {
             fs::remove(host("sys/d/data.bin"));
             std::ofstream(host("sys/d/data.bin")) << others;
         },
         false},
        {"another spelling made, which the path now names first", "SYS:D\\DATA.BIN",
         [this] { std::ofstream(host("sys/d/DATA.BIN")) << others; }, false},
        {"its directory renamed and another made in its place", "SYS:D\\DATA.BIN",
         [this] {
             fs::rename(host("sys/d"), host("sys/gone"));
             fs::create_directory(host("sys/d"));
             std::ofstream(host("sys/d/data.bin")) << others;
         },
         false},
        {"the drive it was opened through mapped elsewhere", "F:\\DATA.BIN",
         [this] {
             std::ofstream(host("sys/e/data.bin")) << others;
             map_drive('F', "SYS:E");
         },
         false},
    };
    for (const auto& c : changes) {
        for (const auto& u : uses) {
            SCOPED_TRACE(std::string(c.what) + "; first use: " + u.what);
            fs::remove_all(host("sys"));
            tmp.write("sys/d/data.bin", content);
            tmp.mkdir("sys/e");
            map_drive('F', "SYS:D");
            int handle = -1;
            ASSERT_EQ(dos_open(c.path, dos_access::read, u.mode, handle), dos_ok);
            c.make();
            std::string got;
            const int err = u.use(handle, got);
            if (c.same_file) {
                EXPECT_EQ(err, dos_ok);
                EXPECT_EQ(got, u.unchanged);
            } else {
                EXPECT_EQ(err, dos_err_file_not_found);
                EXPECT_EQ(got, "");
                EXPECT_EQ(read_some(handle, 64, got), dos_err_file_not_found) << "a later read";
                EXPECT_EQ(got, "");
            }
            EXPECT_EQ(dos_close(handle), dos_ok);
        }
    }
}

// The catalogue's pattern: a search of the class folder in progress, a file
// opened below one of the directories it listed, a change, then the first
// read. Below a search no directory is entered through a link, so a class
// directory replaced by a link is no longer on the path (3), even to the
// same file.
TEST_F(DosDeferredOpen, BelowASearchTheFirstUseGivesTheOpenedFileOrFails) {
    struct change {
        const char* what;
        std::function<void()> make;
        int result;
    } const changes[] = {
        {"nothing", [] {}, dos_ok},
        {"renamed over by another file",
         [this] {
             std::ofstream(host("sys/c/KVX1/new.tmp")) << others;
             fs::rename(host("sys/c/KVX1/new.tmp"), host("sys/c/KVX1/KVX1.ITM"));
         },
         dos_err_file_not_found},
        {"removed", [this] { fs::remove(host("sys/c/KVX1/KVX1.ITM")); }, dos_err_file_not_found},
        {"removed and another file made under its name",
         [this] {
             fs::remove(host("sys/c/KVX1/KVX1.ITM"));
             std::ofstream(host("sys/c/KVX1/KVX1.ITM")) << others;
         },
         dos_err_file_not_found},
        {"moved aside, a link to it left in its place",
         [this] {
             fs::rename(host("sys/c/KVX1/KVX1.ITM"), host("sys/c/KVX1/aside"));
             fs::create_symlink("aside", host("sys/c/KVX1/KVX1.ITM"));
         },
         dos_ok},
        {"its directory renamed and another made in its place",
         [this] {
             fs::rename(host("sys/c/KVX1"), host("sys/c/old"));
             fs::create_directory(host("sys/c/KVX1"));
             std::ofstream(host("sys/c/KVX1/KVX1.ITM")) << others;
         },
         dos_err_file_not_found},
        {"its directory replaced by a link to one that holds the same file",
         [this] {
             fs::create_directory(host("elsewhere"));
             fs::create_hard_link(host("sys/c/KVX1/KVX1.ITM"), host("elsewhere/KVX1.ITM"));
             fs::rename(host("sys/c/KVX1"), host("sys/c/old"));
             fs::create_directory_symlink(host("elsewhere"), host("sys/c/KVX1"));
         },
         dos_err_path_not_found},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        fs::remove_all(host("sys"));
        fs::remove_all(host("elsewhere"));
        tmp.write("sys/c/KVX1/KVX1.ITM", content);
        dos_search_record search;
        dta_set(&search);
        ASSERT_EQ(dos_find_first("SYS:C\\kvx*", 0x10), dos_ok);
        ASSERT_EQ(search.name, "KVX1");
        int handle = -1;
        ASSERT_EQ(dos_open("SYS:C\\KVX1\\KVX1.ITM", dos_access::read, dos_mode::binary, handle),
                  dos_ok);
        c.make();
        std::string got;
        EXPECT_EQ(read_some(handle, 64, got), c.result);
        EXPECT_EQ(got, c.result == dos_ok ? content : "");
        EXPECT_EQ(dos_close(handle), dos_ok);
        dta_set(nullptr);
    }
}

// The user may read a file by the owner's bits when it is the owner, else as
// the host decides; a file the user may not read is refused at the open, not
// at the first read, and takes no handle.
TEST_F(DosDeferredOpen, UnreadableFileIsRefusedAtTheOpen) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads past permissions";
    struct row {
        std::string path;
        fs::perms mode;
        int result;
    } const rows[] = {
        {"sys/write-only", fs::perms::owner_write, dos_err_access_denied},
        {"sys/none", fs::perms::none, dos_err_access_denied},
        {"sys/others-only", fs::perms::group_read | fs::perms::others_read, dos_err_access_denied},
        {"sys/owner-only", fs::perms::owner_read, dos_ok},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        tmp.write(r.path, "secret");
        fs::permissions(host(r.path), r.mode);
        int handle = -1;
        ASSERT_EQ(dos_open("SYS:" + r.path.substr(4), dos_access::read, dos_mode::binary, handle),
                  r.result);
        if (r.result != dos_ok) continue;
        std::string got;
        EXPECT_EQ(read_some(handle, 64, got), dos_ok);
        EXPECT_EQ(got, "secret");
        EXPECT_EQ(dos_close(handle), dos_ok);
    }
    // Files of another user: the host's own answer.
    struct stat st;
    if (::stat("/etc/shadow", &st) == 0 && st.st_uid != ::geteuid() && !(st.st_mode & S_IROTH)) {
        int handle = -1;
        EXPECT_EQ(dos_open("/etc/shadow", dos_access::read, dos_mode::binary, handle),
                  dos_err_access_denied);
    }
    int handle = -1;
    ASSERT_EQ(dos_open("/etc/passwd", dos_access::read, dos_mode::binary, handle), dos_ok);
    EXPECT_EQ(handle, 3) << "the refused opens took no handle";
    std::string got;
    EXPECT_EQ(read_some(handle, 5, got), dos_ok);
    EXPECT_EQ(got, "root:");
    EXPECT_EQ(dos_close(handle), dos_ok);
}

// Until the first use the length is the one the open found; from then on it
// is the host file's own.
TEST_F(DosDeferredOpen, LengthIsTheOneAtTheOpenUntilTheFirstUse) {
    tmp.write("sys/grows.txt", "0123456789");
    tmp.write("sys/gone.txt", "0123456789");
    int grows = -1, gone = -1;
    ASSERT_EQ(dos_open("SYS:GROWS.TXT", dos_access::read, dos_mode::binary, grows), dos_ok);
    ASSERT_EQ(dos_open("SYS:GONE.TXT", dos_access::read, dos_mode::binary, gone), dos_ok);
    std::ofstream(host("sys/grows.txt"), std::ios::app) << "abcde";
    fs::remove(host("sys/gone.txt"));
    std::uint32_t length = 0;
    ASSERT_EQ(dos_file_length(grows, length), dos_ok);
    EXPECT_EQ(length, 10u);
    ASSERT_EQ(dos_file_length(gone, length), dos_ok);
    EXPECT_EQ(length, 10u);
    std::string got;
    ASSERT_EQ(read_some(grows, 4, got), dos_ok);
    EXPECT_EQ(got, "0123");
    ASSERT_EQ(dos_file_length(grows, length), dos_ok);
    EXPECT_EQ(length, 15u);
    std::ofstream(host("sys/grows.txt"), std::ios::app) << "f";
    ASSERT_EQ(dos_file_length(grows, length), dos_ok);
    EXPECT_EQ(length, 16u);
}

// The filler test of a walk: open, measure, close, file after file. Each
// handle is freed for the next, each length is its file's, and the files
// stay as they were.
TEST_F(DosDeferredOpen, MeasuringAndClosingLeavesTheFilesAsTheyWere) {
    const std::size_t sizes[] = {0, 1, 70, 4096, 70000};
    for (int round = 0; round < 3; ++round) {
        for (std::size_t size : sizes) {
            SCOPED_TRACE("size " + std::to_string(size));
            const std::string name = "f" + std::to_string(size);
            if (round == 0) tmp.write("sys/d/" + name, std::string(size, 'x'));
            int handle = -1;
            ASSERT_EQ(dos_open("SYS:D\\" + name, dos_access::read, dos_mode::binary, handle),
                      dos_ok);
            EXPECT_EQ(handle, 3);
            std::uint32_t length = 99;
            ASSERT_EQ(dos_file_length(handle, length), dos_ok);
            EXPECT_EQ(length, size);
            ASSERT_EQ(dos_close(handle), dos_ok);
            std::string got;
            EXPECT_EQ(read_some(handle, 1, got), dos_err_invalid_handle);
            EXPECT_EQ(tmp.read("sys/d/" + name), std::string(size, 'x'));
        }
    }
}

} // namespace
