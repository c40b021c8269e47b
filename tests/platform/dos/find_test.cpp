/*
 * Checks the DOS wildcard matcher on plain strings, then the find first/find next search against
 * real files and directories created in a temporary host tree. A typical test makes entries below
 * "sys", searches them through a "SYS:" pattern and compares names, attributes, sizes, times or
 * error numbers. Results do not come back as return values: they land in whichever search record
 * is current, and find next continues the search held by that record. The fixture therefore makes
 * its own record current before each test body, and a test that switches records has to switch
 * back before it resumes the earlier search.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "platform/dos/error.h"
#include "platform/dos/find.h"
#include "platform/dos/system.h"
#include "platform/dos/wildcard.h"
#include "tests/platform/dos/server_fixture.h"

namespace {

TEST(DosNameMatches, DosWildcardRules) {
    struct row {
        const char* pattern;
        const char* name;
        bool match;
    };
    const row rows[] = {
        {"KVX*", "KVX001", true},
        {"KVX*", "kvx001", true},
        {"kvx*", "KVX001.ITM", false}, // no dot in the pattern: no extension allowed
        {"KVX*", "KV", false},
        {"*.*", "KVX001.ITM", true},
        {"*.*", "README", true},
        {"*.*", ".profile", true},
        {"*", "README", true},
        {"*", "README.TXT", false},
        {"*.", "README", true},
        {"*.ITM", "kvx001.itm", true},
        {"*.ITM", "kvx001.itmx", false},
        {"KVX??", "KVX", true}, // "?" also matches the end of the name part
        {"KVX??", "KVX12", true},
        {"KVX??", "KVX123", false},
        {"K*X", "KABC", true}, // what follows "*" in a part is ignored
        {"FILLER.@@@", "filler.@@@", true},
        {"FILLER.@@@", "filler.@@", false},
        {"*.USE", "archive.tar.use", true}, // the extension is after the last dot
        {"S.MNU", "S.MNU.bak", false},
        {"*.*", ".", true},
        {"*.*", "..", true},
        {"KVX*", ".", false},
        {"\xC4*", "\xC4t\xE9", true},
    };
    for (const auto& r : rows) {
        // The check below does not stop the loop, so the trace tells which row failed.
        SCOPED_TRACE(std::string(r.pattern) + " vs " + r.name);
        EXPECT_EQ(dos_name_matches(r.pattern, r.name), r.match);
    }
}

// Keeps one search record current for the length of a test, so a test can call the search and read
// the result straight from the member.
class DosFind : public server_test {
  protected:
    dos_search_record record;
    DosFind() { dta_set(&record); }
    // Runs before the member is destroyed, so the current transfer area never points at a dead
    // record between tests.
    ~DosFind() override { dta_set(nullptr); }

    // Every name a search gives, with its attribute.
    std::set<std::pair<std::string, int>> all(const std::string& pattern, std::uint8_t mask) {
        // A set makes the comparison independent of the order in which the host lists a directory.
        std::set<std::pair<std::string, int>> found;
        // Any error ends the loop, not just the end of the listing, so a find first that fails
        // also yields an empty set. Results are read through dta_get(), so this works with
        // whichever record is current.
        for (int err = dos_find_first(pattern, mask); err == dos_ok; err = dos_find_next())
            found.insert({dta_get()->name, dta_get()->attribute});
        return found;
    }
};

TEST_F(DosFind, ClassDirectoriesAreFoundWithTheirHostSpelling) {
    tmp.mkdir("sys/classes/t1/KVX001");
    tmp.mkdir("sys/classes/t1/kvx002");
    tmp.write("sys/classes/t1/KVX001.ITM", "not a class");
    tmp.write("sys/classes/t1/KVXNOTES", "a file named like a class");
    tmp.mkdir("sys/classes/t1/other");
    using set = std::set<std::pair<std::string, int>>;
    // The directory bit in the mask adds directories to the plain files and does not restrict the
    // search to them, which is why KVXNOTES appears too. KVX001.ITM stays out because the pattern
    // has no dot.
    EXPECT_EQ(all("SYS:CLASSES\\T1\\kvx*", 0x10),
              (set{{"KVX001", 0x10}, {"kvx002", 0x10}, {"KVXNOTES", 0x20}}));
    EXPECT_EQ(all("SYS:CLASSES\\T1\\kvx*", 0x00), (set{{"KVXNOTES", 0x20}}));
}

TEST_F(DosFind, AttributesAndMask) {
    tmp.write("sys/d/plain.txt", "12345");
    tmp.write("sys/d/locked.txt", "");
    // With the owner's write permission gone, the file reports the read-only bit: 0x20 | 0x01 =
    // 0x21.
    std::filesystem::permissions(host("sys/d/locked.txt"), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    tmp.write("sys/d/.hidden", "");
    tmp.mkdir("sys/d/sub");
    tmp.mkdir("sys/d/.git");
    using set = std::set<std::pair<std::string, int>>;
    // Read-only files are listed even with an empty mask. The next check adds the archive, system
    // and read-only bits (0x20 + 0x04 + 0x01) and expects the same two files, since nothing here
    // is a system entry.
    EXPECT_EQ(all("SYS:D\\*.*", 0x00), (set{{"plain.txt", 0x20}, {"locked.txt", 0x21}}));
    EXPECT_EQ(all("SYS:D\\*.*", 0x25), (set{{"plain.txt", 0x20}, {"locked.txt", 0x21}}));
    EXPECT_EQ(
        all("SYS:D\\*.*", 0x10),
        (set{{".", 0x10}, {"..", 0x10}, {"plain.txt", 0x20}, {"locked.txt", 0x21}, {"sub", 0x10}}));
    // An entry needs each of its hidden, system and directory bits present in the mask. ".git" is
    // hidden and a directory (0x02 + 0x10), so it shows up under 0x12 but was absent under 0x10
    // above.
    EXPECT_EQ(all("SYS:D\\*.*", 0x12), (set{{".", 0x10},
                                            {"..", 0x10},
                                            {"plain.txt", 0x20},
                                            {"locked.txt", 0x21},
                                            {"sub", 0x10},
                                            {".hidden", 0x22},
                                            {".git", 0x12}}));
    EXPECT_EQ(all("SYS:D\\*.*", 0x08), set{}); // no volume labels

    // A symbolic link to a directory is a system directory: listed only when
    // the mask asks for system entries. A link to a file is the file.
    std::filesystem::create_directory_symlink(host("sys/d/sub"), host("sys/d/linked_dir"));
    std::filesystem::create_symlink(host("sys/d/plain.txt"), host("sys/d/linked.txt"));
    EXPECT_EQ(all("SYS:D\\LINKED*.*", 0x10), (set{{"linked.txt", 0x20}}));
    EXPECT_EQ(all("SYS:D\\LINKED*.*", 0x14), (set{{"linked.txt", 0x20}, {"linked_dir", 0x14}}));

    ASSERT_EQ(dos_find_first("SYS:D\\PLAIN.TXT", 0), dos_ok);
    EXPECT_EQ(record.size, 5u);
    dos_date today = dos_get_date(); // the file was written just now
    // The packed date holds years since 1980 from bit 9 up, the month in bits 5 to 8 and the day
    // in bits 0 to 4. For example 14 November 2023 is (43 << 9) | (11 << 5) | 14 = 22382.
    EXPECT_EQ((record.date >> 9) + 1980, today.year);
    EXPECT_EQ((record.date >> 5) & 0x0F, today.month);
    EXPECT_EQ(record.date & 0x1F, today.day);
}

// Each entry's date and time are its own modification time in local time,
// in DOS packing, whichever times the entries listed before it had: times 16
// seconds apart, far apart, the same second twice, and one before 1980.
TEST_F(DosFind, EachEntryCarriesItsOwnTime) {
    const std::time_t base = 1700000000; // November 2023
    const std::time_t times[] = {base,      base + 16,          base + 1,   base,
                                 base + 32, base - 86400 * 400, 86400 * 100};
    tmp.mkdir("sys/t");
    for (std::size_t i = 0; i < std::size(times); ++i) {
        const std::string name = "sys/t/f" + std::to_string(i);
        tmp.write(name, "");
        // The first stamp is the access time and the second the modification time, both set to the
        // same whole second.
        const struct timespec stamps[2] = {{times[i], 0}, {times[i], 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, host(name).c_str(), stamps, 0), 0);
    }
    // The second round starts again at f0 just after the entry from before 1980, so the first
    // entry is also checked with a different predecessor.
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(times); ++i) {
            SCOPED_TRACE("f" + std::to_string(i));
            ASSERT_EQ(dos_find_first("SYS:T\\F" + std::to_string(i), 0), dos_ok);
            std::tm local{};
            ASSERT_NE(::localtime_r(&times[i], &local), nullptr);
            // tm_year counts from 1900, so 80 means 1980. The last time is 100 days after the
            // start of 1970, which the DOS year field cannot hold, and it is expected to be
            // clamped to the earliest date.
            if (local.tm_year < 80) {
                EXPECT_EQ(record.date, (1 << 5) | 1); // 1 January 1980
                EXPECT_EQ(record.time, 0);
                continue;
            }
            // tm_mon counts from 0 while the DOS month counts from 1, hence the addition.
            EXPECT_EQ(record.date,
                      ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
            // Seconds are stored in units of two: 22:13:20 packs to (22 << 11) | (13 << 5) | 10 =
            // 45482. The entry one second later packs to the same value, while the one 16 seconds
            // later differs by 8.
            EXPECT_EQ(record.time,
                      (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
        }
    }
}

// A host name that no DOS path spells back is not listed: a "\\" is read as
// separators, so "x\\..\\..\\victim" would lead a program that joins it to its
// directory out of that directory; a ":" cannot follow a volume or drive.
TEST_F(DosFind, NamesThatNoPathSpellsBackAreNotListed) {
    tmp.mkdir("sys/victim/empty");
    // On the host a backslash is an ordinary character in a name, so this makes a single directory
    // with an odd name, not a path.
    tmp.mkdir("sys/d/x\\..\\..\\victim");
    tmp.write("sys/d/y\\..\\..\\f.txt", "");
    tmp.mkdir("sys/d/a:b");
    tmp.write("sys/d/c:d.txt", "");
    tmp.mkdir("sys/d/sub");
    tmp.write("sys/d/plain.txt", "");
    map_drive('H', "SYS:D");
    using set = std::set<std::pair<std::string, int>>;
    const set volume_view = {{".", 0x10}, {"..", 0x10}, {"sub", 0x10}, {"plain.txt", 0x20}};
    // A host path can spell a name that contains a colon, so those two entries are added for it.
    // The names with backslashes stay out of this view as well.
    auto host_view = volume_view;
    host_view.insert({{"a:b", 0x10}, {"c:d.txt", 0x20}});
    struct row {
        std::string pattern;
        std::uint8_t mask;
        set found;
    };
    // The 0x16 rows ask for hidden, system and directory entries together, which shows that the
    // odd names are left out altogether and not merely filtered by attribute. The "H:" row lacks
    // the dot entries because it searches the root of a drive.
    const row rows[] = {
        {"SYS:D\\*.*", 0x10, volume_view},
        {"SYS:D\\*.*", 0x16, volume_view},
        {"SYS:D\\*.*", 0x00, {{"plain.txt", 0x20}}},
        {"H:*.*", 0x16, {{"sub", 0x10}, {"plain.txt", 0x20}}},
        {host("sys/d") + "\\*.*", 0x16, host_view},
        {host("sys/d") + "/a:b", 0x10, {{"a:b", 0x10}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.pattern + " mask " + std::to_string(r.mask));
        EXPECT_EQ(all(r.pattern, r.mask), r.found);
    }
    // Asking for the name outright gives no more than the wildcard does, although the directory
    // exists on the host.
    EXPECT_EQ(dos_find_first("SYS:D\\a:b", 0x10), dos_err_no_more_files);
}

TEST_F(DosFind, RootsHaveNoDotEntries) {
    tmp.mkdir("sys/sub");
    tmp.mkdir("data/home/t1");
    // The drive's root is an ordinary subdirectory on the host, where "." and ".." do exist. The
    // search must still leave them out, so the empty directory gives an empty set below.
    map_drive('H', "DATA:HOME\\T1");
    using set = std::set<std::pair<std::string, int>>;
    EXPECT_EQ(all("SYS:*.*", 0x10), (set{{"sub", 0x10}}));
    EXPECT_EQ(all("SYS:\\*.*", 0x10), (set{{"sub", 0x10}}));
    EXPECT_EQ(all("H:*.*", 0x10), set{});
    EXPECT_EQ(all("SYS:SUB\\*.*", 0x10), (set{{".", 0x10}, {"..", 0x10}}));
}

TEST_F(DosFind, ErrorNumbers) {
    tmp.write("sys/d/file.txt", "x");
    tmp.mkdir("sys/empty");
    struct row {
        std::string pattern;
        int error;
    };
    // An existing directory without a match reports no more files. A parent that is missing, is a
    // file, or lies on an unknown volume or drive reports path not found, and so does a component
    // too long for the host. A pattern with nothing after the last separator or the colon reports
    // file not found.
    const row rows[] = {
        {"SYS:D\\*.DOC", dos_err_no_more_files},
        {"SYS:NODIR\\*.*", dos_err_path_not_found},
        {"SYS:D\\FILE.TXT\\*.*", dos_err_path_not_found},
        {"NOVOL:*.*", dos_err_path_not_found},
        {"K:\\*.*", dos_err_path_not_found},
        {"SYS:D\\", dos_err_file_not_found},
        {"SYS:", dos_err_file_not_found},
        {"SYS:" + std::string(4000, 'x') + "\\*.*", dos_err_path_not_found},
    };
    for (const auto& r : rows) {
        // Shortened so the row with 4000 characters does not flood the output.
        SCOPED_TRACE(r.pattern.substr(0, 60));
        EXPECT_EQ(dos_find_first(r.pattern, 0x10), r.error);
    }
    // With an empty mask the dot entries are filtered out as directories, so the first call
    // already finds nothing.
    EXPECT_EQ(dos_find_first("SYS:EMPTY\\*.*", 0), dos_err_no_more_files);
    ASSERT_EQ(dos_find_first("SYS:D\\*.*", 0), dos_ok);
    EXPECT_EQ(dos_find_next(), dos_err_no_more_files);
    // A finished search stays finished: asking again repeats the same error.
    EXPECT_EQ(dos_find_next(), dos_err_no_more_files);
}

TEST_F(DosFind, UnreadableDirectoryIsAccessDenied) {
    tmp.mkdir("sys/closed");
    tmp.write("sys/closed/x", "");
    std::filesystem::permissions(host("sys/closed"), std::filesystem::perms::none);
    std::error_code ec;
    // Probes whether the host really refuses the read, since a privileged user can open the
    // directory despite its permissions and the expected error would not arise.
    if (std::filesystem::directory_iterator(host("sys/closed"), ec); !ec)
        GTEST_SKIP() << "running with privileges that read any directory";
    EXPECT_EQ(dos_find_first("SYS:CLOSED\\*.*", 0x10), dos_err_access_denied);
}

// A search writes nothing: the reading of a directory the user owns leaves
// its access time as it was, where the host would otherwise set it (an
// access time older than the last change is set by any reading).
TEST_F(DosFind, ReadingADirectoryLeavesItsAccessTime) {
    auto age_access_time = [&](const std::string& rel) {
        // Only the access time is moved back; UTIME_OMIT keeps the modification time. That leaves
        // the access time older than the last change, the state in which a reading would normally
        // update it.
        const struct timespec stamps[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
        ASSERT_EQ(::utimensat(AT_FDCWD, host(rel).c_str(), stamps, 0), 0);
    };
    auto access_time = [&](const std::string& rel) {
        struct stat st {};
        // A non-fatal check is needed here because the fatal kind can only be used in functions
        // that return void, and this lambda returns a value.
        EXPECT_EQ(::stat(host(rel).c_str(), &st), 0);
        return st.st_atim.tv_sec;
    };
    for (const char* rel : {"sys/seen", "sys/listed", "sys/listed/sub"}) {
        tmp.mkdir(rel);
        tmp.write(std::string(rel) + "/file.txt", "x");
        age_access_time(rel);
    }
    // What another reader does to it.
    for (const auto& entry : std::filesystem::directory_iterator(host("sys/seen")))
        (void)entry;
    // Serves as the control: if an ordinary reading left the old time in place, the checks at the
    // end would pass without proving anything.
    if (access_time("sys/seen") == 1000000000)
        GTEST_SKIP() << "the file system sets no access time on reading";

    for (int err = dos_find_first("SYS:LISTED\\*.*", 0x10); err == dos_ok; err = dos_find_next()) {
    }
    // Covers a wildcard search that is left unfinished and a search for one plain name, both in
    // the subdirectory and both through a separate record.
    dos_search_record inner;
    dta_set(&inner);
    EXPECT_EQ(dos_find_first("SYS:LISTED\\SUB\\*.*", 0x10), dos_ok);
    EXPECT_EQ(dos_find_first("SYS:LISTED\\SUB\\FILE.TXT", 0), dos_ok);
    // The inner record is local to this test, so the fixture's record is made current again before
    // the local one goes out of scope.
    dta_set(&record);
    EXPECT_EQ(access_time("sys/listed"), 1000000000);
    EXPECT_EQ(access_time("sys/listed/sub"), 1000000000);
}

// A directory of another owner, whose access time the user may not keep, is
// read all the same.
TEST_F(DosFind, ADirectoryOfAnotherOwnerIsRead) {
    struct stat root {};
    ASSERT_EQ(::stat("/", &root), 0);
    // The host's root directory stands in for a directory owned by someone else, so the test means
    // nothing when the user owns it or is privileged.
    if (::geteuid() == 0 || root.st_uid == ::geteuid())
        GTEST_SKIP() << "running as the owner of every directory or of the host's root";
    std::set<std::string> names;
    // A pattern with no volume or drive searches the host's root.
    for (int err = dos_find_first("\\*.*", 0x10); err == dos_ok; err = dos_find_next())
        names.insert(record.name);
    std::set<std::string> expected;
    // Expects just what mask 0x10 can show: a link to a directory would need the system bit, and a
    // name with a leading dot the hidden bit.
    for (const auto& entry : std::filesystem::directory_iterator("/"))
        if (entry.is_directory() && !entry.is_symlink() &&
            entry.path().filename().string()[0] != '.')
            expected.insert(entry.path().filename().string());
    // Checks for a subset, not equality, because the search also lists the plain files it meets.
    for (const std::string& name : expected)
        EXPECT_TRUE(names.count(name)) << name;
    // With nothing expected the loop above would pass without checking anything.
    EXPECT_FALSE(expected.empty());
}

TEST_F(DosFind, NestedSearchesWithTwoRecords) {
    tmp.write("sys/tree/a/1.txt", "");
    tmp.write("sys/tree/a/2.txt", "");
    tmp.write("sys/tree/b/3.txt", "");
    tmp.mkdir("sys/tree/c");
    // Unlike a set, a multiset would reveal a file that was given twice.
    std::multiset<std::string> seen;
    dos_search_record outer, inner;
    dta_set(&outer);
    for (int err = dos_find_first("SYS:TREE\\*.*", 0x10); err == dos_ok; err = dos_find_next()) {
        // Skips "." and "..", which would send the inner search back into this directory or up to
        // its parent.
        if (outer.name[0] == '.') continue;
        std::string dir = outer.name;
        dta_set(&inner);
        // For the empty directory "c" the first call already fails, so the body does not run and
        // the outer search simply goes on.
        for (int e = dos_find_first("SYS:TREE\\" + dir + "\\*.TXT", 0); e == dos_ok;
             e = dos_find_next())
            seen.insert(dir + "/" + inner.name);
        dta_set(&outer); // made current again before its find next
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"a/1.txt", "a/2.txt", "b/3.txt"}));
}

TEST_F(DosFind, DirectoryVanishingDuringTheSearch) {
    for (const char* name : {"one", "two", "three"})
        tmp.write(std::string("sys/gone/") + name, "");
    ASSERT_EQ(dos_find_first("SYS:GONE\\*", 0), dos_ok);
    std::filesystem::remove_all(host("sys/gone"));
    // The entries that went before the search reached them are passed over.
    int found = 1;
    while (dos_find_next() == dos_ok)
        ++found;
    EXPECT_EQ(found, 1);
    EXPECT_EQ(dos_find_next(), dos_err_no_more_files);
}

// The listing gives the names; each entry's status is read when the search
// reaches it, so what changed since find first shows in what the search gives.
TEST_F(DosFind, EachEntryIsAsItIsWhenTheSearchReachesIt) {
    namespace fs = std::filesystem;
    struct row {
        const char* change;
        std::uint8_t mask;
        void (*apply)(const fs::path&);
        bool listed;
        int attribute;
        std::uint32_t size;
    };
    // The two replacement rows differ only in their mask: it is applied to what the entry is when
    // reached, so a file that became a directory drops out under 0x00 and is given as 0x10 under
    // 0x10. The grown file reports 7, the length of "seven b".
    const row rows[] = {
        {"removed", 0x00, [](const fs::path& p) { fs::remove(p); }, false, 0, 0},
        {"grown", 0x00, [](const fs::path& p) { std::ofstream(p, std::ios::binary) << "seven b"; },
         true, 0x20, 7},
        {"replaced by a directory", 0x00,
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         false, 0, 0},
        {"replaced by a directory, which the mask asks for", 0x10,
         [](const fs::path& p) {
             fs::remove(p);
             fs::create_directory(p);
         },
         true, 0x10, 0},
    };
    int n = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.change);
        const std::string dir = "sys/change" + std::to_string(++n);
        // The host decides which name comes first, so several files guarantee that some are still
        // to come after find first.
        for (const char* name : {"a", "b", "c"})
            tmp.write(dir + "/" + name, "");
        const std::string pattern = "SYS:CHANGE" + std::to_string(n) + "\\*";
        ASSERT_EQ(dos_find_first(pattern, r.mask), dos_ok);
        // What find first gave is out of reach of the change; the rest is changed.
        std::set<std::string> changed = {"a", "b", "c"};
        changed.erase(record.name);
        for (const std::string& name : changed)
            r.apply(host(dir + "/" + name));
        // Keyed by name, so the listing order does not matter and entries that were not changed
        // are simply not looked up.
        std::map<std::string, std::pair<int, std::uint32_t>> given;
        while (dos_find_next() == dos_ok)
            given[record.name] = {record.attribute, record.size};
        for (const std::string& name : changed) {
            SCOPED_TRACE(name);
            ASSERT_EQ(given.count(name), r.listed ? 1u : 0u);
            // The lookup by index would insert an empty entry for a missing name, so it is made
            // only when the entry is expected.
            if (r.listed) {
                EXPECT_EQ(given[name], std::make_pair(r.attribute, r.size));
            }
        }
    }
}

// A search of file kinds takes a plain file's kind from the listing: the
// archive (and hidden) bit, no size, time or read-only bit, and a file
// removed after the listing is still given. Directories and links are read
// in full, as the search reaches them: a directory removed meanwhile is
// passed over.
TEST_F(DosFind, AFileKindsSearchTellsPlainFilesByTheListing) {
    namespace fs = std::filesystem;
    tmp.write("sys/k/plain.txt", "12345");
    tmp.write("sys/k/locked.txt", "");
    fs::permissions(host("sys/k/locked.txt"), fs::perms::owner_write, fs::perm_options::remove);
    tmp.write("sys/k/.hidden", "");
    tmp.mkdir("sys/k/sub");
    fs::create_directory_symlink(host("sys/k/sub"), host("sys/k/linked_dir"));
    fs::create_symlink(host("sys/k/plain.txt"), host("sys/k/linked.txt"));
    struct given {
        int attribute;
        std::uint32_t size;
        // A real DOS date is never 0, because month and day both start at 1 (1 January 1980 is
        // 33), so a zero date shows that no time was read.
        bool dated;
        bool operator==(const given&) const = default;
    };
    std::map<std::string, given> found;
    for (int err = dos_find_first("SYS:K\\*.*", 0x16, dos_entry_detail::file_kinds); err == dos_ok;
         err = dos_find_next())
        found[record.name] = {record.attribute, record.size, record.date != 0};
    // "locked.txt" shows 0x20 and not 0x21 because its permissions are not looked at. "linked.txt"
    // does carry the size and date of its target, 5 bytes, since links are read in full.
    const std::map<std::string, given> expected = {
        {".", {0x10, 0, true}},          {"..", {0x10, 0, true}},
        {"plain.txt", {0x20, 0, false}}, {"locked.txt", {0x20, 0, false}},
        {".hidden", {0x22, 0, false}},   {"sub", {0x10, 0, true}},
        {"linked_dir", {0x14, 0, true}}, {"linked.txt", {0x20, 5, true}},
    };
    EXPECT_EQ(found, expected);

    for (const char* name : {"a", "b", "c"})
        tmp.write(std::string("sys/gone/") + name, "");
    tmp.mkdir("sys/gone/d1");
    tmp.mkdir("sys/gone/d2");
    ASSERT_EQ(dos_find_first("SYS:GONE\\*.*", 0x10, dos_entry_detail::file_kinds), dos_ok);
    // Makes sure that none of the entries removed next has been given already, which would make
    // the final set depend on the listing order.
    ASSERT_EQ(record.name, ".");
    for (const char* name : {"a", "b", "c", "d1", "d2"})
        fs::remove(host(std::string("sys/gone/") + name));
    std::set<std::string> after;
    while (dos_find_next() == dos_ok)
        after.insert(record.name);
    // The removed files still come from the listing, while "d1" and "d2" are dropped because their
    // status can no longer be read.
    EXPECT_EQ(after, (std::set<std::string>{"..", "a", "b", "c"}));
}

TEST_F(DosFind, DefaultTransferAreaIsCurrentWithoutARecord) {
    tmp.write("sys/x.txt", "");
    // Passing null selects the default area, so a search still has somewhere to put its result.
    dta_set(nullptr);
    ASSERT_NE(dta_get(), nullptr);
    ASSERT_EQ(dos_find_first("SYS:X.TXT", 0), dos_ok);
    EXPECT_EQ(dta_get()->name, "x.txt");
    // The fixture's record is no longer current and must stay untouched by the search.
    EXPECT_TRUE(record.name.empty());
}

TEST_F(DosFind, GetAttributes) {
    tmp.write("sys/d/f.txt", "");
    // Starts at a value that neither successful call gives, so the first check shows that the
    // attribute was really written.
    std::uint8_t attribute = 0;
    ASSERT_EQ(dos_get_attributes("SYS:D", attribute), dos_ok);
    EXPECT_EQ(attribute, 0x10);
    // The lookup ignores case, as a search does: "F.TXT" reaches the host file "f.txt".
    ASSERT_EQ(dos_get_attributes("SYS:D\\F.TXT", attribute), dos_ok);
    EXPECT_EQ(attribute, 0x20);
    EXPECT_EQ(dos_get_attributes("SYS:D\\G.TXT", attribute), dos_err_file_not_found);
}

} // namespace
