/*
 * Builds small directory trees under a temporary root, which the tests reach as the volume TV:,
 * runs the add (/A) and remove (/R) operations on them and compares the exit status, the screen
 * and the resulting host tree with what is expected. Row 3 of the screen holds the number of
 * directories processed and row 4 the number of filler files created or removed; counter() is used
 * to read both. Tests that run both operations add first, so that the remove has fillers to take
 * away. The last two tests run no walk: they drive the listing record and the console counters
 * directly.
 */
#include "keepdirs/walk.h"

#include "platform/dos/find.h"
#include "tests/keepdirs/keepdirs_fixture.h"
#include "tests/keepdirs/tree_listing.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {

using keepdirs_testing::keepdirs_tree;
using keepdirs_testing::tree_listing;
namespace fs = std::filesystem;

using KeepdirsWalk = keepdirs_tree;

TEST_F(KeepdirsWalk, AddFillsEmptyDirectoriesWithoutSubdirectories) {
    tmp.mkdir("tree/a");
    tmp.mkdir("tree/b/c");
    tmp.write("tree/d/file.txt", "x");
    tmp.write("tree/e/.hidden", "only hidden content");
    tmp.mkdir("tree/.h");

    EXPECT_EQ(run({"/A", "/D=TV:tree"}), 0);

    EXPECT_TRUE(is_file("tree/a/filler.@@@"));
    EXPECT_TRUE(is_file("tree/b/c/filler.@@@"));
    EXPECT_TRUE(is_file("tree/e/filler.@@@")) << "hidden-only content counts as empty";
    EXPECT_FALSE(exists("tree/b/filler.@@@")) << "a directory holding a subdirectory is not empty";
    EXPECT_FALSE(exists("tree/d/filler.@@@"));
    EXPECT_FALSE(exists("tree/.h/filler.@@@")) << "hidden directories are not walked";
    EXPECT_FALSE(exists("tree/filler.@@@"));
    EXPECT_EQ(fs::file_size(tmp.path() / "tree/a/filler.@@@"), 0u);

    // The five directories are a, b, b/c, d and e: the start directory is not counted and .h is
    // not walked. The three fillers are those of a, b/c and e.
    EXPECT_EQ(test_double_text(),
              "Creating zero byte files to preserve directories during TAPE BACKUP\n"
              "\n"
              "# of directories processed  :  5\n"
              "# of zero byte files created:  3");
}

// Only a and b/c/d are empty, so the first add makes two fillers. The other files are there to
// survive the remove: f holds a filler with content, and g an empty file under another name.
TEST_F(KeepdirsWalk, SecondAddCreatesNothingAndRemoveGivesBackTheTree) {
    tmp.mkdir("tree/a");
    tmp.mkdir("tree/b/c/d");
    tmp.write("tree/b/keep.txt", "text");
    tmp.write("tree/f/filler.@@@", "filler with content");
    tmp.write("tree/g/empty.dat", "");
    tmp.write("tree/.h/x", "");
    const auto before = tree_listing(tmp.path());

    ASSERT_EQ(run({"/A", "/D=TV:tree"}), 0);
    EXPECT_EQ(counter(4), "2");
    const auto after_add = tree_listing(tmp.path());
    EXPECT_NE(after_add, before);

    // The switches are given in lower case here and must select the same operation and start
    // directory.
    ASSERT_EQ(run({"/a", "/d=TV:tree"}), 0);
    EXPECT_EQ(counter(4), "0") << "the fillers make the directories non-empty";
    EXPECT_EQ(tree_listing(tmp.path()), after_add);

    ASSERT_EQ(run({"/R", "/D=TV:tree"}), 0);
    EXPECT_EQ(test_double_row(1).substr(0, 72),
              "Removing zero byte files used to preserve directories during TAPE BACKUP");
    EXPECT_EQ(test_double_text_at(4, 1, 29), "# of zero byte files removed:");
    // a, b, b/c, b/c/d, f and g make six; .h is left out. The filler in f is passed over, which
    // keeps the removed count at the two that the add created.
    EXPECT_EQ(counter(3), "6");
    EXPECT_EQ(counter(4), "2");
    EXPECT_EQ(tree_listing(tmp.path()), before);
}

TEST_F(KeepdirsWalk, RemoveDeletesOnlyZeroLengthFillers) {
    // The rows marked as deleted must add up to the count checked at the end. A new row with
    // deleted set to true raises that count by one.
    struct entry {
        const char* path;
        const char* content;
        bool deleted;
    };
    const entry entries[] = {
        {"tree/filler.@@@", "", true},        // the start directory too
        {"tree/a/filler.@@@", "", true},      // a directory with subdirectories
        {"tree/a/b/FILLER.@@@", "", true},    // matched without regard to case
        {"tree/c/filler.@@@", "data", false}, // a filler with content
        {"tree/c/d/filler.@@", "", false},
        {"tree/c/d/filler.@@@.bak", "", false},
        {"tree/c/d/xfiller.@@@", "", false},
        {"tree/e/other.txt", "", false},
        {"tree/.hidden/filler.@@@", "", false}, // hidden directories are not walked
        {"tree/a/.x/filler.@@@", "", false},
        // On a local disk a name in a file server's escaped form is another name.
        {"tree/e/filler.%40%40%40", "", false},
    };
    for (const auto& e : entries)
        tmp.write(e.path, e.content);
    tmp.mkdir("tree/g/filler.@@@"); // a directory of that name is no filler

    EXPECT_EQ(run({"/R", "/D=TV:tree"}), 0);

    // Content is compared as well as existence, so a filler that was emptied or rewritten instead
    // of being left alone would also fail.
    for (const auto& e : entries) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(exists(e.path), !e.deleted);
        if (!e.deleted) {
            EXPECT_EQ(tmp.read(e.path), e.content);
        }
    }
    EXPECT_TRUE(fs::is_directory(tmp.path() / "tree/g/filler.@@@"));
    EXPECT_EQ(counter(4), "3") << "a filler left alone is not counted";
}

// The walk's search records live in its own functions: after a run the
// transfer area current before it is current again, not a record gone.
TEST_F(KeepdirsWalk, TransferAreaIsGivenBackAfterTheWalk) {
    tmp.mkdir("tree/a/b");
    tmp.write("tree/c/filler.@@@", "");
    dos_search_record before;
    for (const char* op : {"/A", "/R"}) {
        SCOPED_TRACE(op);
        // Set again for each operation, so that the remove starts from a known transfer area even
        // when the add failed to give it back.
        dta_set(&before);
        EXPECT_EQ(run({op, "/D=TV:tree"}), 0);
        EXPECT_EQ(dta_get(), &before);
    }
    // The transfer area is held as a pointer to a local record. It must be cleared before that
    // record goes out of scope, or later code would be left with a dangling pointer.
    dta_set(nullptr);
}

TEST_F(KeepdirsWalk, OtherFillerNameLeavesTheDefaultOnes) {
    tmp.write("tree/a/filler.@@@", "");
    tmp.write("tree/a/KEEP.DIR", "");
    tmp.mkdir("tree/b");

    // Directory a already holds files and gets nothing; only b is empty. The remove then takes
    // both the new keep.dir and the KEEP.DIR written beforehand, since the name given with /F is
    // also matched without regard to case.
    EXPECT_EQ(run({"/A", "/D=TV:tree", "/F=keep.dir"}), 0);
    EXPECT_TRUE(is_file("tree/b/keep.dir"));
    EXPECT_EQ(run({"/R", "/D=TV:tree", "/F=keep.dir"}), 0);
    EXPECT_FALSE(exists("tree/b/keep.dir"));
    EXPECT_FALSE(exists("tree/a/KEEP.DIR"));
    EXPECT_TRUE(exists("tree/a/filler.@@@"));
}

// The directory search lists a symbolic link to a directory as a system
// directory, so the walk stays inside the tree.
TEST_F(KeepdirsWalk, SymbolicLinkToDirectoryOutsideIsNotFollowed) {
    tmp.mkdir("tree/a");
    tmp.mkdir("outside/empty");
    tmp.write("outside/full/filler.@@@", "");
    fs::create_directory_symlink(tmp.path() / "outside/empty", tmp.path() / "tree/to_empty");
    fs::create_directory_symlink(tmp.path() / "outside/full", tmp.path() / "tree/to_full");

    // Each link target is bait for one operation: a followed link would give outside/empty a
    // filler on the add, and would cost outside/full its zero-length filler on the remove. That
    // the filler of a is gone at the end shows that the remove really ran.
    EXPECT_EQ(run({"/A", "/D=TV:tree"}), 0);
    EXPECT_FALSE(exists("outside/empty/filler.@@@"));
    EXPECT_EQ(run({"/R", "/D=TV:tree"}), 0);
    EXPECT_TRUE(exists("outside/full/filler.@@@"));
    EXPECT_FALSE(exists("tree/a/filler.@@@"));
}

// The two counters are independent: the start directory can get a filler but never adds to the
// directories processed, hence 0 and 1.
TEST_F(KeepdirsWalk, EmptyStartDirectoryGetsAFillerAndCountsNoDirectory) {
    tmp.mkdir("tree");
    EXPECT_EQ(run({"/A", "/D=TV:tree"}), 0);
    EXPECT_TRUE(is_file("tree/filler.@@@"));
    EXPECT_EQ(counter(3), "0");
    EXPECT_EQ(counter(4), "1");
}

TEST_F(KeepdirsWalk, StartDirectoryForms) {
    testing_support::scoped_env drives("NW_DRIVES", (tmp.path() / "drives").string());
    {
        // The inner block closes the stream, so the table is on disk before the first run reads
        // it. P: leads to a host path and Q: to a path on the TV: volume.
        std::ofstream table(tmp.path() / "drives");
        table << "P: " << (tmp.path() / "vol").string() << "\nQ: TV:vol\n";
    }
    const fs::path cwd = fs::current_path();
    // The form "vol/one" names no drive and is resolved from the current directory. That directory
    // belongs to the whole process, so it is put back at the end; the checks in between are
    // EXPECT, not ASSERT, so a failed one does not skip that step.
    fs::current_path(tmp.path());
    struct form {
        std::string start;
        std::string leaf; // the empty directory that must get the filler
    } const forms[] = {
        {"/D=TV:vol\\one", "vol/one/x"},
        {"/D=TV:/vol/one", "vol/one/x"},
        {"/D=TV:\\VOL\\ONE\\", "vol/one/x"},
        {"/D=P:\\", "vol/one/x"},
        {"/D=Q:", "vol/one/x"},
        {"/D=vol/one", "vol/one/x"},
        {"/D=" + (tmp.path() / "vol").string(), "vol/one/x"},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(f.start);
        // Some forms start at vol and others at vol/one, but x is the only empty directory in
        // either case, so exactly one filler is expected for each form.
        fs::remove_all(tmp.path() / "vol");
        tmp.mkdir("vol/one/x");
        EXPECT_EQ(run({"/A", f.start}), 0);
        EXPECT_TRUE(is_file(f.leaf + "/filler.@@@"));
        EXPECT_EQ(counter(4), "1");
        EXPECT_EQ(run({"/R", f.start}), 0);
        EXPECT_FALSE(exists(f.leaf + "/filler.@@@"));
    }
    fs::current_path(cwd);
}

// The limit of 64 is met at three points. With d61 the search pattern is 65 characters and fails
// at once. With d60 the pattern just fits, but "\filler.@@@" adds 11 and makes 71. In the last row
// the path of the subdirectory itself is 65; it has been counted by then, and no path is shown.
TEST_F(KeepdirsWalk, PathsOverSixtyFourCharacters) {
    const std::string d60 = "TV:" + std::string(57, 'd'); // D\*.* is 64 characters
    const std::string d61 = "TV:" + std::string(58, 'd'); // D\*.* is 65
    const std::string n60 = std::string(60, 'n');         // TV:x\ + 60 is 65
    struct row {
        std::string op;
        std::string start;
        std::string dir;   // created below the volume
        std::string shown; // the path written after the empty line; empty: none
        std::string directories;
    } const rows[] = {
        {"/A", d61, d61.substr(3), d61 + "\\*.*", "0"},
        {"/R", d61, d61.substr(3), d61 + "\\*.*", "0"},
        {"/A", d60, d60.substr(3), d60 + "\\filler.@@@", "0"},
        {"/R", d60, d60.substr(3), d60 + "\\filler.@@@", "0"},
        {"/A", "TV:x", "x/" + n60, "", "1"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.op + " " + r.start);
        test_double_install();
        fs::remove_all(tmp.path() / "x");
        tmp.mkdir(r.dir);
        const auto before = tree_listing(tmp.path());
        EXPECT_EQ(run({r.op, "/D=" + r.start}), 1);
        EXPECT_EQ(test_double_text_at(9, 1, 24), "error: path is too long ");
        EXPECT_EQ(test_double_text_at(10, 1, 80), std::string(80, ' '));
        // The expected path is padded to the full 80 columns, so stray text after it fails too,
        // and an empty one requires a blank row.
        EXPECT_EQ(test_double_text_at(11, 1, 80), (r.shown + std::string(80, ' ')).substr(0, 80));
        EXPECT_EQ(counter(3), r.directories);
        EXPECT_EQ(counter(4), "0");
        EXPECT_EQ(tree_listing(tmp.path()), before);
        // The long directories lie directly below the volume and must go before the next row. The
        // one under x is cleared by the remove_all at the top of the loop.
        if (!r.shown.empty()) fs::remove_all(tmp.path() / r.dir);
    }
}

TEST_F(KeepdirsWalk, DriveRootBuildsChildPathsFromRootAndDot) {
    testing_support::scoped_env drives("NW_DRIVES", (tmp.path() / "drives").string());
    std::ofstream(tmp.path() / "drives") << "P: " << (tmp.path() / "vol").string() << "\n";
    const std::string name(56, 'n'); // P:\.\ + 56 + \*.* is 65 characters
    tmp.mkdir("vol/" + name);

    EXPECT_EQ(run({"/A", "/D=P:\\"}), 1);
    EXPECT_EQ(test_double_text_at(9, 1, 23), "error: path is too long");
    // The child path is 5 + 56 = 61 characters and fits, so the directory is entered and counted;
    // only its search pattern, at 65, is too long. That is why a path is shown here along with a
    // count of 1.
    EXPECT_EQ(test_double_text_at(11, 1, 66), "P:\\.\\" + name + "\\*.* ");
    EXPECT_EQ(counter(3), "1");
}

TEST_F(KeepdirsWalk, UndeletableFillerEndsTheWalkWithItsPath) {
    tmp.write("tree/a/filler.@@@", "");
    tmp.write("tree/filler.@@@", ""); // the start directory comes after its subdirectories
    // On the host, deleting a file needs write permission on its directory, not on the file. The
    // expected error therefore depends on missing write bits being taken as the DOS read-only
    // attribute.
    fs::permissions(tmp.path() / "tree/a/filler.@@@",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);

    EXPECT_EQ(run({"/R", "/D=TV:tree"}), 1);
    EXPECT_TRUE(exists("tree/a/filler.@@@"));
    EXPECT_TRUE(exists("tree/filler.@@@")) << "nothing is removed after the error";
    EXPECT_EQ(counter(4), "0");
    EXPECT_EQ(test_double_text_at(9, 1, 49), "error: failed in the process of removing the file");
    EXPECT_EQ(test_double_text_at(11, 1, 21), "TV:tree\\a\\filler.@@@ ");
    // The path stands on row 11; one line break leads to row 12 and the two closing ones to row
    // 14.
    EXPECT_EQ(test_double_cursor().row, 14)
        << "line break after the path, then the two closing ones";
}

// What the remove operation takes from each file its listing showed: the
// filler's own spelling (no search needed), a name that may be the filler's
// in an escaped form or a filler name that is a pattern (the search must
// run), or neither (the listing answered the search).
TEST(KeepdirsListingSeen, EachListedFileTellsWhetherTheFillerSearchMustRun) {
    // The first matching spelling is kept, so "Filler.@@@" wins over the later "FILLER.@@@". Once
    // set, search_needed stays set, even when the plain name follows. Escapes are undone once
    // only: "%2540" gives "%40", not "@", and the cut-off "%4" and the malformed "%4g" match
    // nothing. A pattern such as "*.dir" needs the search whatever was listed.
    struct row {
        const char* filler;
        std::vector<const char*> listed;
        const char* spelled;
        bool search;
    } const rows[] = {
        {"filler.@@@", {"KEEP.DAT", "notes.txt"}, "", false},
        {"filler.@@@", {"KEEP.DAT", "Filler.@@@", "FILLER.@@@"}, "Filler.@@@", false},
        {"filler.@@@", {"filler.%40%40%40"}, "", true},
        {"filler.@@@", {"FILLER.%40%40%40"}, "", true},
        {"filler.@@@", {"filler.%40%40%40", "filler.@@@"}, "filler.@@@", true},
        {"filler.@@@", {"filler.%2540%40%40", "filler.%4", "filler.%4g%40%40"}, "", false},
        {"keep.dir", {"KEEP.DIR"}, "KEEP.DIR", false},
        {"*.dir", {"a.txt"}, "", true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.filler << ", " << r.listed.size() << " listed");
        // take() accumulates over one listing, so each row needs a fresh record.
        listing_seen seen;
        for (const char* name : r.listed)
            seen.take(name, r.filler);
        EXPECT_TRUE(seen.a_file);
        EXPECT_EQ(seen.filler_spelled, r.spelled);
        EXPECT_EQ(seen.search_needed, r.search);
    }
}

// 40000 is beyond a signed 16-bit number and 123456 beyond an unsigned one. The blank after each
// number shows that no further digit follows it.
TEST(KeepdirsConsole, CountersBeyondSixteenBits) {
    test_double_install();
    keepdirs_console con;
    console_begin(con);
    console_show_directories(con, 32767);
    console_show_directories(con, 40000);
    console_show_filler_files(con, 123456);
    EXPECT_EQ(test_double_text_at(3, 32, 6), "40000 ");
    EXPECT_EQ(test_double_text_at(4, 32, 7), "123456 ");
}

} // namespace
