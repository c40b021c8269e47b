// keepdirs where the tree is not what it seems: entries named like the
// filler that are no regular file, a filler changed between its measure and
// its delete, and a drive mapped elsewhere while the walk goes on.
#include "keepdirs/walk.h"

#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "platform/dos/find.h"
#include "tests/keepdirs/keepdirs_fixture.h"
#include "tests/keepdirs/tree_listing.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

namespace {

using keepdirs_testing::keepdirs_tree;
using keepdirs_testing::tree_listing;
namespace fs = std::filesystem;

using KeepdirsFaults = keepdirs_tree;

// A socket file at `path`, left behind by a server that has gone.
bool make_socket(const fs::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    if (name.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// Every entry named like the filler that is no regular file of its own is
// left as it is and not counted, as a filler with content is: a device node
// (whose open could rewind a tape), a FIFO, a socket, and links, also to an
// empty file. Only the plain zero-length filler goes.
TEST_F(KeepdirsFaults, FillerNamesThatAreNoRegularFileAreLeft) {
    tmp.write("tree/plain/filler.@@@", "");
    tmp.write("tree/target/empty.dat", "");
    struct row {
        const char* dir;
        std::function<bool(const fs::path&)> make;
    } const rows[] = {
        {"device",
         [](const fs::path& p) { return ::mknod(p.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
        {"fifo", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0666) == 0; }},
        {"socket", make_socket},
        {"link_to_empty_file",
         [&](const fs::path& p) {
             fs::create_symlink(tmp.path() / "tree/target/empty.dat", p);
             return true;
         }},
        {"link_to_device",
         [](const fs::path& p) {
             fs::create_symlink("/dev/null", p);
             return true;
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.dir);
        tmp.mkdir(std::string("tree/") + r.dir);
        if (!r.make(tmp.path() / "tree" / r.dir / "filler.@@@")) {
            // Only root may make a device node; CI runs as root.
            if (std::getenv("CI") && ::geteuid() == 0)
                FAIL() << "cannot make " << r.dir << ": " << std::strerror(errno);
            std::cerr << "row skipped: cannot make " << r.dir << ": " << std::strerror(errno)
                      << "\n";
        }
    }
    const auto before = tree_listing(tmp.path());

    EXPECT_EQ(run({"/R", "/D=TV:tree"}), 0);
    EXPECT_EQ(counter(4), "1");
    auto without_plain = before;
    without_plain.erase("tree/plain/filler.@@@ 0");
    EXPECT_EQ(tree_listing(tmp.path()), without_plain);
}

// The remove operation's DOS calls on one filler, with the directory changed
// after the measure (search, open, length, close) and before the delete. The
// change comes within microseconds, while the status read by the search is
// still kept: the delete must look at the entry itself again. It removes the
// file measured or, when that file is no longer what the name leads to,
// nothing (2: the file measured is not there).
TEST_F(KeepdirsFaults, FillerChangedBetweenMeasureAndDeleteIsNotDeleted) {
    struct row {
        const char* name;
        std::function<void(const fs::path& dir)> change;
        int deleted;
        std::set<std::string>
            left; // the directory's entries afterwards, as tree_listing gives them
    } const rows[] = {
        {"unchanged", [](const fs::path&) {}, dos_ok, {}},
        {"another spelling appears",
         [](const fs::path& d) { std::ofstream(d / "FILLER.@@@") << "data"; },
         dos_err_file_not_found,
         {"FILLER.@@@ 4", "Filler.@@@ 0"}},
        {"replaced by a file with content",
         [](const fs::path& d) {
             std::ofstream(d / "new") << "data";
             fs::rename(d / "new", d / "Filler.@@@");
         },
         dos_err_file_not_found,
         {"Filler.@@@ 4"}},
        {"replaced by a link to it",
         [](const fs::path& d) {
             fs::rename(d / "Filler.@@@", d / "kept.dat");
             fs::create_symlink(d / "kept.dat", d / "Filler.@@@");
         },
         dos_err_file_not_found,
         {"Filler.@@@ link", "kept.dat 0"}},
        {"written to",
         [](const fs::path& d) { std::ofstream(d / "Filler.@@@") << "data"; },
         dos_err_file_not_found,
         {"Filler.@@@ 4"}},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string rel = "race/" + std::to_string(++n);
        tmp.write(rel + "/Filler.@@@", "");
        const std::string path = "TV:race\\" + std::to_string(n) + "\\filler.@@@";
        dos_search_record record;
        const dta_scope scope(record);
        ASSERT_EQ(dos_find_first(path, mask_files), dos_ok);
        int handle = -1;
        ASSERT_EQ(dos_open(path, dos_access::read, dos_mode::binary, handle), dos_ok);
        std::uint32_t length = 1;
        ASSERT_EQ(dos_file_length(handle, length), dos_ok);
        ASSERT_EQ(dos_close(handle), dos_ok);
        ASSERT_EQ(length, 0u);
        r.change(tmp.path() / rel);

        EXPECT_EQ(dos_delete(path), r.deleted);
        EXPECT_EQ(tree_listing(tmp.path() / rel), r.left);
    }
}

// The DOS delete removes a regular file only, found without following a
// link: a link (to a file or a directory), a FIFO or a socket is no file DOS
// could delete, and stays (access denied, as a directory; a link that leads
// nowhere names no file at all).
TEST_F(KeepdirsFaults, DeleteRemovesOnlyRegularFiles) {
    tmp.write("d/target.txt", "target");
    tmp.mkdir("d/sub");
    const fs::path d = tmp.path() / "d";
    fs::create_symlink(d / "target.txt", d / "file_link");
    fs::create_directory_symlink(d / "sub", d / "dir_link");
    fs::create_symlink(d / "gone", d / "dangling");
    ASSERT_TRUE(tmp.mkfifo("d/fifo"));
    ASSERT_TRUE(make_socket(d / "socket"));
    tmp.write("d/plain.txt", "");
    const auto before = tree_listing(d);
    struct row {
        const char* name;
        int deleted;
    } const rows[] = {
        {"file_link", dos_err_access_denied}, {"dir_link", dos_err_access_denied},
        {"dangling", dos_err_file_not_found}, // leads nowhere: not there
        {"fifo", dos_err_access_denied},      {"socket", dos_err_access_denied},
        {"sub", dos_err_access_denied},       {"plain.txt", dos_ok},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(dos_delete(std::string("TV:d\\") + r.name), r.deleted);
    }
    auto without_plain = before;
    without_plain.erase("plain.txt 0");
    EXPECT_EQ(tree_listing(d), without_plain);
}

// The walk counts a subdirectory before it enters it: the moment at which
// another program maps the drive to another tree. The walk stays in the
// tree it began in; the other tree is left as it was.
TEST_F(KeepdirsFaults, DriveMappedElsewhereDuringTheWalkIsNotFollowed) {
    const fs::path table = tmp.path() / "drives";
    testing_support::scoped_env drives("NW_DRIVES", table.string());
    auto map_p = [&](const char* target) {
        std::ofstream(tmp.path() / "drives.new") << "P: " << target << "\n";
        fs::rename(tmp.path() / "drives.new", table);
    };
    // The remove operation also finds a filler in the root of each tree, which
    // it processes last, after every subdirectory.
    struct row {
        const char* op;
        const char* content; // of each leaf and root filler before the run; nullptr: none
        const char* first_tree_after;
        const char* fillers; // created or removed
    } const rows[] = {
        {"/A", nullptr, "filler.@@@ 0", "3"},
        {"/R", "", nullptr, "4"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.op);
        fs::remove_all(tmp.path() / "one");
        fs::remove_all(tmp.path() / "two");
        for (const char* tree : {"one", "two"}) {
            if (r.content) tmp.write(std::string(tree) + "/filler.@@@", r.content);
            for (const char* leaf : {"x", "y", "z"}) {
                const std::string dir = std::string(tree) + "/" + leaf;
                if (r.content)
                    tmp.write(dir + "/filler.@@@", r.content);
                else
                    tmp.mkdir(dir);
            }
        }
        map_p("TV:one");
        const auto second = tree_listing(tmp.path() / "two");
        test_double_install();
        bool remapped = false;
        test_double_on_draw([&] {
            if (remapped || counter(3) != "1") return;
            remapped = true;
            map_p("TV:two");
        });

        EXPECT_EQ(run({r.op, "/D=P:\\"}), 0);
        EXPECT_TRUE(remapped);
        EXPECT_EQ(counter(3), "3");
        EXPECT_EQ(counter(4), r.fillers);
        std::set<std::string> first_after;
        for (const char* leaf : {"x", "y", "z"}) {
            first_after.insert(std::string(leaf) + " dir");
            if (r.first_tree_after)
                first_after.insert(std::string(leaf) + "/" + r.first_tree_after);
        }
        EXPECT_EQ(tree_listing(tmp.path() / "one"), first_after);
        EXPECT_EQ(tree_listing(tmp.path() / "two"), second);
    }
}

// A directory that another program removes after the walk listed it and
// before the walk enters it is no failed search: its search finds no
// directory, which ends its listing. The remove operation finds nothing to
// remove there and completes; the add operation takes it for an empty
// directory whose filler cannot be made (the copy error box).
TEST_F(KeepdirsFaults, DirectoryRemovedDuringTheWalkIsNoSearchError) {
    struct row {
        const char* op;
        int status;
    } const rows[] = {{"/R", 0}, {"/A", 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.op);
        fs::remove_all(tmp.path() / "tree");
        for (const char* leaf : {"a", "b", "c"})
            tmp.write(std::string("tree/") + leaf + "/filler.@@@", "");
        test_double_install();
        bool removed = false;
        test_double_on_draw([&] {
            if (removed || counter(3) != "1") return;
            removed = true;
            for (const char* leaf : {"a", "b", "c"})
                fs::remove_all(tmp.path() / "tree" / leaf);
        });
        test_double_push_key(key_esc); // Esc closes the copy error box

        EXPECT_EQ(run({r.op, "/D=TV:tree"}), r.status);
        EXPECT_TRUE(removed);
        EXPECT_EQ(test_double_text().find("error: failed in the process of searching"),
                  std::string::npos)
            << test_double_text();
        EXPECT_EQ(tree_listing(tmp.path() / "tree"), std::set<std::string>{});
    }
}

} // namespace
