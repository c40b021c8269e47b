/*
 * Turns DOS path strings into cleaned components and then into host paths, and compares both with
 * expected spellings and error codes. The first tests hand strings straight to the cleaning step,
 * with no directories set up. The later ones build a small tree below a temporary directory, map
 * drives onto it and look names up through dos_host_path or dos_drive_host_dir. Those lookups
 * depend on state outside the call: the NW_VOLUMES setting, the drive table, the current directory
 * and a search in progress, so the order of setup and lookup matters within a test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/dos/error.h"
#include "platform/dos/find.h"
#include "platform/dos/path.h"
#include "platform/dos/resolve.h"
#include "tests/platform/dos/server_fixture.h"

namespace {

TEST(DosPathClean, SplitsPrefixAndAppliesDots) {
    struct row {
        const char* path;
        dos_root_kind kind;
        const char* root;
        std::vector<std::string> components;
    };
    // A ".." takes away the component before it. With none left it is dropped below a root, but
    // kept at the head of a host relative path. In the fourth row A and B are collected, two ".."
    // remove them, the third finds nothing, and C alone remains. A drive letter comes back in
    // upper case, while a volume name keeps the case it was given.
    const row rows[] = {
        {"SYS:CLASSES\\T1\\", dos_root_kind::volume, "SYS", {"CLASSES", "T1"}},
        {"sys:\\a/b", dos_root_kind::volume, "sys", {"a", "b"}},
        {"SYS:..\\..\\X", dos_root_kind::volume, "SYS", {"X"}},
        {"SYS:A\\.\\B\\..\\..\\..\\C", dos_root_kind::volume, "SYS", {"C"}},
        {"h:\\dir", dos_root_kind::drive, "H", {"dir"}},
        {"H:dir\\..\\..", dos_root_kind::drive, "H", {}},
        {"/tmp/../../x", dos_root_kind::host_absolute, "", {"x"}},
        {"../a/./b", dos_root_kind::host_relative, "", {"..", "a", "b"}},
        {"a\\\\b", dos_root_kind::host_relative, "", {"a", "b"}},
        {"/dir/a:b", dos_root_kind::host_absolute, "", {"dir", "a:b"}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        dos_clean_path clean;
        ASSERT_EQ(dos_path_clean(r.path, clean), dos_ok);
        EXPECT_EQ(clean.kind, r.kind);
        EXPECT_EQ(clean.root_name, r.root);
        EXPECT_EQ(clean.components, r.components);
    }
}

TEST(DosPathClean, RefusesNamesDosCannotHold) {
    dos_clean_path clean;
    // The length is given because a plain literal would end at the NUL and be cleaned as the valid
    // "SYS:A". The seven bytes are S, Y, S, the colon, A, the NUL and B.
    EXPECT_EQ(dos_path_clean(std::string_view("SYS:A\0B", 7), clean), dos_err_path_not_found);
    EXPECT_EQ(dos_path_clean("SYS:A:B", clean), dos_err_path_not_found);
}

// The kept cleaning gives what a fresh one gives, whatever path was cleaned
// just before: the same path, a name below it, or a path that only looks so.
TEST(DosPathClean, KeptResultsAreThoseOfAFreshCleaning) {
    struct row {
        const char* before;
        // A view rather than a C string, so that one row can carry a NUL inside its nine bytes.
        std::string_view path;
    };
    // "SYS:AB" begins with the text of "SYS:A" but is its neighbour, so its one component must be
    // "AB". Rows ending in ".." or "." begin with the earlier path too, yet do not add a name to
    // it.
    const row rows[] = {
        {"SYS:A\\", "SYS:A\\"},
        {"SYS:A\\", "SYS:A\\FILLER.@@@"},
        {"SYS:A\\", "SYS:A\\.."},
        {"SYS:A\\", "SYS:A\\."},
        {"SYS:A\\", "SYS:A\\B\\C"},
        {"SYS:A\\", "SYS:A\\B/"},
        {"SYS:A\\", "SYS:A\\b:c"},
        {"SYS:A\\", std::string_view("SYS:A\\b\0c", 9)},
        {"SYS:A", "SYS:AB"},
        {"SYS:", "SYS:X"},
        {"\\", "\\tmp"},
        {"x:\\", "x:\\y"},
        {"dir/", "dir/f"},
        {"..\\", "..\\.."},
        {"/dir/", "/dir/a:b"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.before) + " then " + std::string(r.path));
        dos_clean_path kept;
        // The same object is passed to both calls, so whatever the first path left in it must not
        // show in the second result.
        ASSERT_EQ(dos_path_clean_kept(r.before, kept), dos_ok);
        dos_clean_path fresh;
        const int err = dos_path_clean(r.path, fresh);
        ASSERT_EQ(dos_path_clean_kept(r.path, kept), err);
        // After a refusal the two error codes have already been found equal, and the contents of
        // the results are not compared.
        if (err != dos_ok) continue;
        EXPECT_EQ(kept.kind, fresh.kind);
        EXPECT_EQ(kept.root_name, fresh.root_name);
        EXPECT_EQ(kept.components, fresh.components);
    }
}

using DosHostPath = server_test;

TEST_F(DosHostPath, MatchesComponentsWithoutRegardToCase) {
    tmp.write("sys/Classes/T1/KVX001/kvx001.itm", "x");
    std::string host_path;
    ASSERT_EQ(dos_host_path("SYS:CLASSES\\t1\\kvx001\\KVX001.ITM", host_path), dos_ok);
    EXPECT_EQ(host_path, host("sys/Classes/T1/KVX001/kvx001.itm"));
    ASSERT_EQ(dos_host_path("Sys:/classes/T1/", host_path), dos_ok);
    EXPECT_EQ(host_path, host("sys/Classes/T1"));
}

// "rEADME" matches none of the three exactly. In byte order "README" comes before "ReadMe" (E is
// 0x45, e is 0x65) and both before "readme", so "README" is taken. The host file system must tell
// case apart, or the three writes would land in one file.
TEST_F(DosHostPath, ExactSpellingWinsThenLowestInByteOrder) {
    tmp.write("sys/readme", "1");
    tmp.write("sys/README", "2");
    tmp.write("sys/ReadMe", "3");
    std::string host_path;
    ASSERT_EQ(dos_host_path("SYS:ReadMe", host_path), dos_ok);
    EXPECT_EQ(host_path, host("sys/ReadMe"));
    ASSERT_EQ(dos_host_path("SYS:rEADME", host_path), dos_ok);
    EXPECT_EQ(host_path, host("sys/README"));
}

TEST_F(DosHostPath, DotDotStaysInsideTheVolumeAndTheDrive) {
    tmp.write("sys/top.txt", "x");
    tmp.write("data/home/t1/mine.txt", "x");
    tmp.write("outside.txt", "x");
    map_drive('H', "DATA:HOME\\T1");
    std::string host_path;
    ASSERT_EQ(dos_host_path("SYS:..\\..\\top.txt", host_path), dos_ok);
    EXPECT_EQ(host_path, host("sys/top.txt"));
    // outside.txt does exist, one level above the volume's directory. The ".." is dropped at the
    // volume's root, so the name is looked for inside sys and is missing there.
    EXPECT_EQ(dos_host_path("SYS:..\\outside.txt", host_path), dos_err_file_not_found);
    ASSERT_EQ(dos_host_path("H:\\..\\..\\mine.txt", host_path), dos_ok);
    EXPECT_EQ(host_path, host("data/home/t1/mine.txt"));
}

TEST_F(DosHostPath, DrivesMapToNetwarePathsAndHostDirectories) {
    tmp.write("sys/courses/Intro/a.txt", "x");
    tmp.write("home/T1/b.txt", "x");
    map_drive('P', "SYS:COURSES");
    map_drive('H', host("home/T1"));
    std::string host_path;
    ASSERT_EQ(dos_host_path("p:intro\\A.TXT", host_path), dos_ok);
    EXPECT_EQ(host_path, host("sys/courses/Intro/a.txt"));
    ASSERT_EQ(dos_host_path("H:\\B.TXT", host_path), dos_ok);
    EXPECT_EQ(host_path, host("home/T1/b.txt"));
    std::string drive_dir;
    ASSERT_EQ(dos_drive_host_dir('p', drive_dir), dos_ok);
    EXPECT_EQ(drive_dir, host("sys/courses"));
}

TEST_F(DosHostPath, HostPathsResolveFromTheRootOrTheCurrentDirectory) {
    tmp.write("host/Dir/File.txt", "x");
    std::string host_path;
    ASSERT_EQ(dos_host_path(host("host/dir/FILE.TXT"), host_path), dos_ok);
    EXPECT_EQ(host_path, host("host/Dir/File.txt"));

    auto old = std::filesystem::current_path();
    std::filesystem::current_path(host("host"));
    int err = dos_host_path("DIR\\file.txt", host_path);
    // The current directory belongs to the whole process. It is put back before the ASSERT, which
    // would leave the function on failure and strand later tests in the temporary directory.
    std::filesystem::current_path(old);
    ASSERT_EQ(err, dos_ok);
    EXPECT_EQ(host_path, "./Dir/File.txt");
}

TEST_F(DosHostPath, ErrorsOfTheWalk) {
    tmp.write("sys/dir/file.txt", "x");
    tmp.mkdir("data/gone");
    map_drive('G', "DATA:GONE");
    // Removed after the mapping is made, so G stays a mapped letter whose directory is gone.
    std::filesystem::remove(host("data/gone"));
    struct row {
        std::string path;
        int error;
    };
    // A missing last component gives file not found; a missing one earlier, or a file where a
    // directory is needed, gives path not found. The 5000 letter names show the same split for
    // names longer than a host directory can hold.
    const row rows[] = {
        {"SYS:DIR\\MISSING.TXT", dos_err_file_not_found},
        {"SYS:NODIR\\FILE.TXT", dos_err_path_not_found},
        {"SYS:DIR\\FILE.TXT\\X", dos_err_path_not_found}, // a file on the way
        {"NOVOL:DIR\\FILE.TXT", dos_err_path_not_found},
        {"K:\\FILE.TXT", dos_err_path_not_found}, // unmapped drive
        {"G:\\FILE.TXT", dos_err_path_not_found}, // drive whose directory vanished
        {"SYS:" + std::string(5000, 'A') + "\\X", dos_err_path_not_found},
        {"SYS:DIR\\" + std::string(5000, 'b'), dos_err_file_not_found},
        {"SYS:\xC4\xE9\xFF\\x", dos_err_path_not_found},
        {host("nothing/here"), dos_err_path_not_found},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path.substr(0, 60));
        std::string host_path;
        EXPECT_EQ(dos_host_path(r.path, host_path), r.error);
    }
}

// Letter case is ignored for ASCII letters, while the other bytes here are the same in the path
// and on the host. The lone 0x82 and 0xE9 are not valid UTF-8, so names have to be compared as
// bytes.
TEST_F(DosHostPath, NamesOutsideAsciiAreFoundAsTheHostSpellsThem) {
    tmp.write("sys/Caf\xC3\xA9/\x82t\xE9.TXT", "x");
    std::string host_path;
    ASSERT_EQ(dos_host_path("SYS:CAF\xC3\xA9\\\x82T\xE9.txt", host_path), dos_ok);
    EXPECT_EQ(host_path, host("sys/Caf\xC3\xA9/\x82t\xE9.TXT"));
}

TEST_F(DosHostPath, VolumesComeFromTheSettingAtEachCall) {
    tmp.write("sys/a.txt", "x");
    std::string host_path;
    {
        testing_support::scoped_env none("NW_VOLUMES", std::nullopt);
        EXPECT_EQ(dos_host_path("SYS:A.TXT", host_path), dos_err_path_not_found);
    }
    {
        testing_support::scoped_env missing_dir("NW_VOLUMES", "SYS=" + host("nowhere"));
        EXPECT_EQ(dos_host_path("SYS:A.TXT", host_path), dos_err_path_not_found);
    }
    // Both overrides have ended with their blocks, so the fixture's own setting is in force again
    // and the path that just failed resolves.
    EXPECT_EQ(dos_host_path("sys:a.txt", host_path), dos_ok);
}

TEST_F(DosHostPath, DriveOperationsOnUnmappedLettersGiveInvalidDrive) {
    std::string dir;
    EXPECT_EQ(dos_drive_host_dir('K', dir), dos_err_invalid_drive);
    EXPECT_EQ(dos_drive_host_dir('1', dir), dos_err_invalid_drive);
    map_drive('Q', "DATA:COURSES"); // mapped, but the directory is missing
    EXPECT_EQ(dos_drive_host_dir('Q', dir), dos_err_path_not_found);
    // Q was mapped a moment ago. Once the table cannot be read as one, the answer changes from a
    // missing directory to an invalid drive.
    tmp.write("state/drives", "this is not a drive table\n");
    EXPECT_EQ(dos_drive_host_dir('Q', dir), dos_err_invalid_drive);
}

// A path below a search in progress is resolved from that search's
// directory; its host path reads as it does from the root, whatever the root
// (the host's "/", a volume set with a closing "/", a drive).
TEST_F(DosHostPath, PathsBelowASearchReadAsFromTheRoot) {
    tmp.write("sys/Top/Mid/low.txt", "x");
    map_drive('P', "SYS:TOP");
    testing_support::scoped_env slashed("NW_VOLUMES", "SYS=" + tmp.str() + "/sys/");
    struct row {
        std::string search; // the pattern of the search in progress
        std::string path;   // a path at or below its directory
    };
    const row rows[] = {
        {"\\*.*", "\\tmp"},
        {host("sys") + "\\*.*", host("sys") + "\\top\\MID\\LOW.TXT"},
        {"SYS:\\*.*", "SYS:TOP\\MID\\LOW.TXT"},
        {"SYS:TOP\\*.*", "SYS:TOP\\MID"},
        {"SYS:TOP\\*.*", "SYS:TOP"},
        {"P:\\*.*", "P:\\MID\\LOW.TXT"},
        {"P:\\MID\\*.*", "P:\\MID\\LOW.TXT"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.search + " then " + r.path);
        std::string from_root, below_search;
        // Resolved before the search starts, so this result cannot come from the search's
        // directory and can serve as the measure for the second one.
        ASSERT_EQ(dos_host_path(r.path, from_root), dos_ok);
        dos_search_record record;
        const dta_scope scope(record);
        // 0x10 lets the search match directories. Several of these patterns look where the tree
        // holds nothing but a subdirectory, such as Top below sys, and would find nothing without
        // it.
        ASSERT_EQ(dos_find_first(r.search, 0x10), dos_ok);
        ASSERT_EQ(dos_host_path(r.path, below_search), dos_ok);
        EXPECT_EQ(below_search, from_root);
        // Equal results could both carry a doubled slash, from joining a name to "/" or to the
        // volume's closing "/", so that is checked separately.
        EXPECT_EQ(from_root.find("//"), std::string::npos);
    }
}

} // namespace
