// keepdirs on a generated tree of every kind of entry, checked against the
// rules worked out from the host's own view of the tree, and a walk during
// which a directory is replaced by a link to elsewhere.
#include "keepdirs/walk.h"

#include "tests/keepdirs/keepdirs_fixture.h"
#include "tests/keepdirs/tree_listing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

using keepdirs_testing::keepdirs_tree;
using keepdirs_testing::tree_listing;
namespace fs = std::filesystem;

using KeepdirsTree = keepdirs_tree;

// What the walk must do, told from the host's view: it enters every plain
// subdirectory whose name does not begin with "." (not a link), and a
// directory it walks without such a subdirectory and without a file that
// the search with mask 25h lists (a visible file, or a link to one) gets a
// filler. A name holding "\\" or ":" is no name of the volume: it is not
// there for the walk.
struct expected_walk {
    std::set<std::string> walked;
    std::set<std::string> fillers;
};

void expect_walk(const fs::path& dir, expected_walk& out) {
    bool subdirectory = false, listed_file = false;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.find_first_of("\\:") != std::string::npos) continue;
        const bool hidden = name[0] == '.';
        if (!hidden && !e.is_symlink() && e.is_directory()) {
            subdirectory = true;
            out.walked.insert(e.path().string());
            expect_walk(e.path(), out);
        } else if (!hidden && e.exists() && !e.is_directory()) {
            listed_file = true;
        }
    }
    if (!subdirectory && !listed_file) out.fillers.insert((dir / "filler.@@@").string());
}

// Children of every kind, the third, thirteenth and twenty-third of them
// growing further down to `depth`; and two directories that no path of the
// volume names: one whose name, read as a DOS path, leads to "outside".
void grow(const testing_support::temp_dir& tmp, const std::string& dir, int depth) {
    tmp.mkdir(dir + "/x\\..\\..\\..\\..\\..\\outside");
    tmp.mkdir(dir + "/c:olon");
    for (int i = 0; i < 25; ++i) {
        const std::string name = dir + "/d" + std::to_string(i);
        const fs::path host = tmp.path() / name;
        switch (i % 10) {
        case 0: tmp.mkdir(name); break;
        case 1: tmp.write(name + "/data.txt", "x"); break;
        case 2: tmp.write(name + "/.hidden", "only hidden content"); break;
        case 3:
            if (depth > 1)
                grow(tmp, name, depth - 1);
            else
                tmp.mkdir(name);
            break;
        case 4: tmp.mkdir(dir + "/.h" + std::to_string(i) + "/empty"); break;
        case 5: fs::create_directory_symlink(tmp.path() / "outside/empty", host); break;
        case 6:
            tmp.write(name + "/locked.txt", "");
            fs::permissions(host / "locked.txt", fs::perms::owner_write, fs::perm_options::remove);
            break;
        case 7:
            tmp.mkdir(name);
            fs::create_symlink(tmp.path() / "outside/file.txt", host / "link.txt");
            break;
        case 8:
            tmp.mkdir(name);
            fs::create_symlink(tmp.path() / "outside/gone", host / "dangling");
            break;
        case 9: tmp.write(dir + "/MiXeD" + std::to_string(i) + "/FILLER.@@@", ""); break;
        }
    }
}

TEST_F(KeepdirsTree, GeneratedTreeGetsTheFillersTheRulesGive) {
    tmp.mkdir("outside/empty");
    tmp.write("outside/file.txt", "outside");
    grow(tmp, "tree", 3);
    // More subdirectories than one block of directory entries holds.
    for (int i = 0; i < 1200; ++i)
        tmp.mkdir("tree/big/" + std::string(26, 'b') + std::to_string(i));
    expected_walk expected;
    expect_walk(tmp.path() / "tree", expected);
    const auto before = tree_listing(tmp.path());
    const auto outside = tree_listing(tmp.path() / "outside");

    ASSERT_EQ(run({"/A", "/D=TV:tree"}), 0);
    EXPECT_EQ(counter(3), std::to_string(expected.walked.size()));
    EXPECT_EQ(counter(4), std::to_string(expected.fillers.size()));
    auto with_fillers = before;
    for (const auto& filler : expected.fillers)
        with_fillers.insert(fs::relative(filler, tmp.path()).string() + " 0");
    EXPECT_EQ(tree_listing(tmp.path()), with_fillers);

    ASSERT_EQ(run({"/R", "/D=TV:tree"}), 0);
    auto without_fillers = before;
    std::erase_if(without_fillers, [](const std::string& line) {
        return line.find("/FILLER.@@@ 0") != std::string::npos;
    });
    EXPECT_EQ(counter(4),
              std::to_string(expected.fillers.size() + before.size() - without_fillers.size()));
    EXPECT_EQ(tree_listing(tmp.path()), without_fillers);
    EXPECT_EQ(tree_listing(tmp.path() / "outside"), outside);
}

// The walk counts a subdirectory (and shows the count) after its search has
// listed it and before it enters it: the moment to swap it for a link.
TEST_F(KeepdirsTree, DirectoryReplacedByALinkDuringTheWalkIsNotFollowed) {
    tmp.mkdir("tree/a/leaf");
    tmp.write("tree/a/leaf/filler.@@@", "");
    tmp.mkdir("outside/empty");
    tmp.write("outside/filler.@@@", "");
    const fs::path a = tmp.path() / "tree/a", moved = tmp.path() / "moved";
    struct row {
        const char* op;
        int status;
    } const rows[] = {{"/A", 1}, {"/R", 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.op);
        test_double_install();
        bool swapped = false;
        test_double_on_draw([&] {
            if (swapped || counter(3) != "1") return;
            swapped = true;
            fs::rename(a, moved);
            fs::create_directory_symlink(tmp.path() / "outside", a);
        });
        test_double_push_key(key_esc); // the copy error box of the add operation
        const auto outside = tree_listing(tmp.path() / "outside");
        const auto leaf = tree_listing(tmp.path() / "tree/a");

        EXPECT_EQ(run({r.op, "/D=TV:tree"}), r.status);
        EXPECT_TRUE(swapped);
        EXPECT_EQ(tree_listing(tmp.path() / "outside"), outside);
        EXPECT_EQ(tree_listing(moved), leaf);
        fs::remove(a);
        fs::rename(moved, a);
    }
}

TEST_F(KeepdirsTree, FillerNameTakenByADanglingLinkIsNotCreatedThroughIt) {
    tmp.mkdir("tree/d");
    tmp.mkdir("outside");
    fs::create_symlink(tmp.path() / "outside/made", tmp.path() / "tree/d/filler.@@@");
    test_double_push_key(key_esc);

    EXPECT_EQ(run({"/A", "/D=TV:tree"}), 1);
    EXPECT_FALSE(fs::exists(tmp.path() / "outside/made"));
    EXPECT_TRUE(fs::is_symlink(tmp.path() / "tree/d/filler.@@@"));
}

// A FIFO named like the filler, or a link to one, cannot be opened as a
// file: the remove operation leaves it and goes on instead of waiting.
TEST_F(KeepdirsTree, FillerNameTakenByAFifoIsLeft) {
    ASSERT_TRUE(tmp.mkfifo("tree/fifo/filler.@@@"));
    ASSERT_TRUE(tmp.mkfifo("outside/pipe"));
    tmp.mkdir("tree/link");
    fs::create_symlink(tmp.path() / "outside/pipe", tmp.path() / "tree/link/filler.@@@");
    tmp.write("tree/plain/filler.@@@", "");
    const auto before = tree_listing(tmp.path());

    EXPECT_EQ(run({"/R", "/D=TV:tree"}), 0);
    EXPECT_EQ(counter(4), "1");
    EXPECT_FALSE(exists("tree/plain/filler.@@@"));
    auto without_plain = before;
    without_plain.erase("tree/plain/filler.@@@ 0");
    EXPECT_EQ(tree_listing(tmp.path()), without_plain);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(tmp.path() / "tree/fifo/filler.@@@")));
}

} // namespace
