// Directory stamps and name sets: what lets a search skip reading a
// directory, and a lent directory handle skip looking its name up, when the
// directory is unchanged. The tests set the clock ahead so that their fresh
// trees count as settled. (Searches that use them: search_handle_test.cpp.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dir_stamp.h"
#include "platform/dos/wildcard.h"
#include "tests/platform/dos/settled_clock.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::clock_settled;
using testing_support::next_clock_tick;
using testing_support::settled_clock;

TEST(DirNameSet, HoldsEverySpellingThatAPatternWithoutWildcardsMatches) {
    struct row {
        const char* held;
        const char* pattern;
    } const rows[] = {
        {"FILLER.@@@", "filler.@@@"},
        {"filler.@@@", "FILLER.@@@"},
        {"FiLLeR.@@@", "fIllEr.@@@"},
        {"abc", "ABC"},
        {"abc", "abc."},
        {"abc.", "ABC"},
        {"Read.Me.Txt", "READ.ME.TXT"},
        {".profile", ".PROFILE"},
        {"a..b", "A..B"},
        {"...", "..."},
        {"x.", "X."},
        {"\xC4t\xE9.X", "\xC4T\xE9.x"},
        {"KVX001", "kvx001"},
        {"kvx001.ITM", "KVX001.itm"},
    };
    std::vector<std::string> others;
    for (int i = 0; i < 300; ++i)
        others.push_back("entry" + std::to_string(i) + ".txt");
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.held) + " for " + r.pattern);
        ASSERT_TRUE(dos_name_matches(r.pattern, r.held)) << "the row's pattern must match";
        EXPECT_FALSE(dir_name_set{}.may_hold(r.pattern));
        dir_name_set alone, among;
        alone.add(r.held);
        for (const auto& other : others)
            among.add(other);
        among.add(r.held);
        EXPECT_TRUE(alone.may_hold(r.pattern));
        EXPECT_TRUE(among.may_hold(r.pattern));
    }
}

// Every name up to four characters over letters of both cases, dots and a
// byte above ASCII: whenever a name matches a pattern without wildcards, a
// set holding the name must not report the pattern absent.
TEST(DirNameSet, NoNameIsReportedAbsentForAPatternItMatches) {
    const std::string alphabet = "aAb.\xE4~";
    std::vector<std::string> names{""};
    for (std::size_t from = 0; names.back().size() < 4;) {
        const std::size_t to = names.size();
        for (std::size_t i = from; i < to; ++i)
            for (char c : alphabet)
                names.push_back(names[i] + c);
        from = to;
    }
    std::size_t matches = 0;
    for (const auto& name : names) {
        dir_name_set set;
        set.add(name);
        for (const auto& pattern : names) {
            if (pattern.empty() || !dos_name_matches(pattern, name)) continue;
            ++matches;
            EXPECT_TRUE(set.may_hold(pattern)) << "\"" << name << "\" for \"" << pattern << "\"";
        }
    }
    EXPECT_GT(matches, names.size()) << "the names must include other spellings of each other";
}

// Whether the file system of `path` is one that keeps directory change
// times; elsewhere a stamp never proves anything, which the tests below
// cannot then show.
bool keeps_change_times(const std::string& path) {
    struct statfs st;
    if (::statfs(path.c_str(), &st) != 0) return false;
    switch (static_cast<unsigned long>(st.f_type)) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case 0xF2F52010: return true;
    default: return false;
    }
}

class DirStamp : public ::testing::Test {
  protected:
    testing_support::temp_dir tmp;

    void SetUp() override {
        if (!keeps_change_times(tmp.str()))
            GTEST_SKIP() << "the temporary directory's file system keeps no change times";
    }

    // Makes directory `rel` with a file and a subdirectory in it, and opens it.
    int fresh_dir(const std::string& rel) {
        tmp.write(rel + "/a.txt", "a");
        tmp.mkdir(rel + "/sub");
        return ::open((tmp.path() / rel).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }

    static dir_stamp stamp_of(int fd) {
        struct stat st;
        EXPECT_EQ(::fstat(fd, &st), 0);
        return dir_stamp_of(fd, st);
    }
};

// A change time under three seconds old proves nothing (a file system may
// keep times to two seconds), whether or not anything changed since.
TEST_F(DirStamp, ProvesOnlyAChangeTimeThatHasSettled) {
    const int fd = fresh_dir("d");
    ASSERT_GE(fd, 0);
    struct row {
        std::int64_t ahead;
        bool proves;
    } const rows[] = {{0, false}, {1, false}, {2, false}, {5, true}, {clock_settled, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE("clock ahead by " + std::to_string(r.ahead) + " s");
        tmp.write("d/touch" + std::to_string(r.ahead), "");
        settled_clock clock(r.ahead);
        const dir_stamp stamp = stamp_of(fd);
        EXPECT_EQ(stamp.proves, r.proves);
        EXPECT_EQ(dir_stamp_holds(fd, stamp), r.proves) << "nothing changed since the stamp";
    }
    ::close(fd);
}

TEST_F(DirStamp, HoldsUntilAnEntryIsMadeRemovedOrRenamed) {
    settled_clock clock(clock_settled);
    tmp.write("elsewhere/in.txt", "");
    struct row {
        const char* what;
        std::function<void(const fs::path& dir)> change;
        bool holds;
    } const rows[] = {
        {"nothing", [](const fs::path&) {}, true},
        {"a file in it written", [](const fs::path& d) { std::ofstream(d / "a.txt") << "more"; },
         true},
        {"an entry made in its subdirectory",
         [](const fs::path& d) { fs::create_directory(d / "sub/x"); }, true},
        {"a file made", [](const fs::path& d) { std::ofstream(d / "new.txt").put('x'); }, false},
        {"a directory made", [](const fs::path& d) { fs::create_directory(d / "new"); }, false},
        {"a file removed", [](const fs::path& d) { fs::remove(d / "a.txt"); }, false},
        {"a directory removed", [](const fs::path& d) { fs::remove(d / "sub"); }, false},
        {"a file renamed", [](const fs::path& d) { fs::rename(d / "a.txt", d / "b.txt"); }, false},
        {"a file respelled", [](const fs::path& d) { fs::rename(d / "a.txt", d / "A.TXT"); },
         false},
        {"a file renamed over another",
         [](const fs::path& d) {
             std::ofstream(d / "b.txt").put('b');
             next_clock_tick();
             fs::rename(d / "b.txt", d / "a.txt");
         },
         false},
        {"a file moved in",
         [](const fs::path& d) { fs::rename(d.parent_path() / "elsewhere/in.txt", d / "in.txt"); },
         false},
        {"a file moved out",
         [](const fs::path& d) { fs::rename(d / "a.txt", d.parent_path() / "out.txt"); }, false},
        {"its subdirectory replaced by a link",
         [](const fs::path& d) {
             fs::rename(d / "sub", d.parent_path() / "moved");
             fs::create_directory_symlink(d.parent_path() / "elsewhere", d / "sub");
         },
         false},
    };
    int n = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const std::string rel = "d" + std::to_string(n++);
        const int fd = fresh_dir(rel);
        ASSERT_GE(fd, 0);
        const dir_stamp stamp = stamp_of(fd);
        ASSERT_TRUE(stamp.proves);
        next_clock_tick();
        r.change(tmp.path() / rel);
        EXPECT_EQ(dir_stamp_holds(fd, stamp), r.holds);
        ::close(fd);
    }
}

} // namespace
