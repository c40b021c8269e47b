#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>

#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "platform/network/drive_table.h"
#include "tests/platform/dos/refused_rename.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class DriveTable : public ::testing::Test {
  protected:
    testing_support::temp_dir tmp;
    testing_support::scoped_env drives{"NW_DRIVES", tmp.str() + "/state/nw/drives"};
    std::string table() const { return tmp.read("state/nw/drives"); }
    // The names in a directory below the temporary one.
    std::set<std::string> names_in(const std::string& rel) const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / rel))
            names.insert(entry.path().filename().string());
        return names;
    }
};

// The settings are taken away one by one, strongest first. NW_DRIVES is the path of the file
// itself; XDG_STATE_HOME gets "/nw/drives" added, and HOME gets "/.local/state/nw/drives".
TEST(DriveTablePath, SettingThenXdgStateThenHome) {
    testing_support::scoped_env home("HOME", "/home/t1");
    {
        testing_support::scoped_env drives("NW_DRIVES", "/etc/nw/drives");
        EXPECT_EQ(drive_table_path(), "/etc/nw/drives");
    }
    testing_support::scoped_env drives("NW_DRIVES", std::nullopt);
    {
        testing_support::scoped_env state("XDG_STATE_HOME", "/var/state");
        EXPECT_EQ(drive_table_path(), "/var/state/nw/drives");
    }
    testing_support::scoped_env state("XDG_STATE_HOME", std::nullopt);
    EXPECT_EQ(drive_table_path(), "/home/t1/.local/state/nw/drives");
}

TEST_F(DriveTable, ReadsMappingsAndSkipsComments) {
    // Covers the spellings a hand-edited file may have: a small letter, a carriage return, no
    // blank after the colon, blanks around the line, and an indented comment.
    tmp.write("state/nw/drives", "# mapped by the administrator\n"
                                 "\n"
                                 "h: /home/t1\r\n"
                                 "P:SYS:COURSES\n"
                                 "  Q:   DATA:COURSES  \n"
                                 "   # indented comment\n"
                                 "H: /home/t2\n");
    auto read = drive_table_read();
    ASSERT_TRUE(read);
    // Four of the seven lines are mappings, but H: appears twice and gives one entry.
    ASSERT_EQ(read->size(), 3u);
    EXPECT_EQ((*read)[0].letter, 'H');
    EXPECT_EQ((*read)[0].target, "/home/t2"); // the later line counts
    EXPECT_EQ((*read)[1].letter, 'P');
    EXPECT_EQ((*read)[1].target, "SYS:COURSES");
    EXPECT_EQ((*read)[2].target, "DATA:COURSES");
    EXPECT_EQ(drive_table_lookup('q'), "DATA:COURSES");
    EXPECT_EQ(drive_table_lookup('R'), std::nullopt);
}

TEST_F(DriveTable, MissingIsEmptyAndUnusableIsNothing) {
    // No file has been written yet: the result holds a value, and that value is an empty table.
    auto empty = drive_table_read();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    // In order: no colon, no target, a digit for the letter, a relative path, a target on another
    // drive, and two letters.
    for (const char* bad :
         {"H /home\n", "H:\n", "1: /x\n", "H: relative/dir\n", "H: X:\\DIR\n", "HH: /x\n"}) {
        SCOPED_TRACE(bad);
        // The valid line in front shows that one bad line spoils the whole table: even P: is not
        // found.
        tmp.write("state/nw/drives", std::string("P: SYS:COURSES\n") + bad);
        EXPECT_FALSE(drive_table_read());
        EXPECT_EQ(drive_table_lookup('P'), std::nullopt);
    }
    std::filesystem::remove(tmp.path() / "state/nw/drives");
    // A directory in the place of the file is unusable, not missing.
    tmp.mkdir("state/nw/drives");
    EXPECT_FALSE(drive_table_read());
}

// The table is kept between calls, and every change a user or another
// program makes to the file is seen at the next call. Each row starts from
// a table written an hour ago (old enough to be kept), or just now, and read.
TEST_F(DriveTable, EveryChangeOfTheFileIsSeenAtTheNextCall) {
    namespace fs = std::filesystem;
    const fs::path file = tmp.path() / "state/nw/drives";
    const auto an_hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    // Captured by reference in the rows below and set in the loop before a change is made.
    fs::file_time_type written; // the time of the table as read first
    struct row {
        const char* change;
        std::function<void()> make;
        std::optional<std::string> p; // what P: is afterwards
        bool readable;
        bool fresh = false; // the table was written just now, not an hour ago
    };
    const row rows[] = {
        {"edited in place just now, same size",
         [&] { tmp.write("state/nw/drives", "P: SYS:BBB\n"); }, "SYS:BBB", true},
        {"written just now and edited in place within the same tick of the clock",
         [&] {
             // The new text has the same length, and the next step restores the old time, so
             // neither size nor modification time can show this change. A table read this soon
             // after its writing must therefore not be relied on.
             tmp.write("state/nw/drives", "P: SYS:BBB\n");
             fs::last_write_time(file, written);
         },
         "SYS:BBB", true, true},
        {"edited in place, same size, another old time",
         [&] {
             // The size stays the same here, so the time, one minute older than before, has to
             // show the change.
             tmp.write("state/nw/drives", "P: SYS:BBB\n");
             fs::last_write_time(file, an_hour_ago - std::chrono::minutes(1));
         },
         "SYS:BBB", true},
        {"edited in place, longer, the same old time",
         [&] {
             // The reverse case: the time is the same and the size, 12 bytes instead of 11, has to
             // show the change.
             tmp.write("state/nw/drives", "P: SYS:AAAA\n");
             fs::last_write_time(file, an_hour_ago);
         },
         "SYS:AAAA", true},
        {"replaced by the shell", [&] { ASSERT_TRUE(drive_table_update('P', "SYS:CCC")); },
         "SYS:CCC", true},
        {"removed", [&] { fs::remove(file); }, std::nullopt, true},
        {"another file named",
         [&] {
             // The first file stays as it is; what changes is the path, so a kept table must
             // belong to the path it was read from.
             tmp.write("other", "P: /home/t9\n");
             ::setenv("NW_DRIVES", (tmp.str() + "/other").c_str(), 1);
         },
         "/home/t9", true},
        {"made unusable", [&] { tmp.write("state/nw/drives", "P SYS:AAA\n"); }, std::nullopt,
         false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.change);
        ::setenv("NW_DRIVES", file.c_str(), 1); // the fixture puts the setting back
        tmp.write("state/nw/drives", "P: SYS:AAA\n");
        if (!r.fresh) fs::last_write_time(file, an_hour_ago);
        written = fs::last_write_time(file);
        ASSERT_EQ(drive_table_lookup('P'), "SYS:AAA");
        // The second lookup can be answered from the table kept by the first, which is the state
        // each change has to break.
        ASSERT_EQ(drive_table_lookup('P'), "SYS:AAA");
        r.make();
        EXPECT_EQ(drive_table_lookup('P'), r.p);
        // Tells apart two rows in which P: is gone: after "removed" the table is readable and
        // empty, after "made unusable" there is none.
        EXPECT_EQ(drive_table_read().has_value(), r.readable);
    }
}

TEST_F(DriveTable, UpdateCreatesTheTableAndItsDirectory) {
    // The directories are missing at this point, and the small letter must be written as a
    // capital.
    ASSERT_TRUE(drive_table_update('p', "SYS:COURSES"));
    EXPECT_EQ(table(), "P: SYS:COURSES\n");
    ASSERT_TRUE(drive_table_update('Q', "DATA:COURSES"));
    ASSERT_TRUE(drive_table_update('P', "ARCHIVE:COURSES"));
    EXPECT_EQ(table(), "P: ARCHIVE:COURSES\nQ: DATA:COURSES\n");
    ASSERT_TRUE(drive_table_update('P', std::nullopt));
    // R: was not mapped; removing it still succeeds and leaves the other lines alone.
    ASSERT_TRUE(drive_table_update('R', std::nullopt));
    EXPECT_EQ(table(), "Q: DATA:COURSES\n");
}

TEST_F(DriveTable, UpdateKeepsEveryOtherLineByteForByte) {
    // Holds odd blanks, a carriage return, two lines for P: and a last line without a newline. The
    // update must turn the two P: lines into one and leave the rest as it is.
    const std::string before =
        "# school drives\r\n\nH:   /home/t1   \n\tP: SYS:OLD\nP: SYS:OLDER\n# end";
    tmp.write("state/nw/drives", before);
    ASSERT_TRUE(drive_table_update('P', "SYS:COURSES"));
    EXPECT_EQ(table(), "# school drives\r\n\nH:   /home/t1   \nP: SYS:COURSES\n# end");
    // A new drive goes to the end. The last line had no newline, so one has to be added before the
    // mapping.
    ASSERT_TRUE(drive_table_update('R', "DATA:COURSES"));
    EXPECT_EQ(table(),
              "# school drives\r\n\nH:   /home/t1   \nP: SYS:COURSES\n# end\nR: DATA:COURSES\n");
    ASSERT_TRUE(drive_table_update('P', std::nullopt));
    EXPECT_EQ(table(), "# school drives\r\n\nH:   /home/t1   \n# end\nR: DATA:COURSES\n");
}

TEST_F(DriveTable, RefusesWhatItCannotKeep) {
    // With a line it cannot read, the table refuses both a new mapping and a removal, rather than
    // rewrite text it does not understand.
    const std::string malformed = "P: SYS:COURSES\nnot a mapping\n";
    tmp.write("state/nw/drives", malformed);
    EXPECT_FALSE(drive_table_update('Q', "DATA:COURSES"));
    EXPECT_FALSE(drive_table_update('P', std::nullopt));
    EXPECT_EQ(table(), malformed);

    tmp.write("state/nw/drives", "P: SYS:COURSES\n");
    // Written as it stands, this target would add a second line that maps R:.
    EXPECT_FALSE(drive_table_update('Q', "DATA:X\nR: /etc")); // one line only
    EXPECT_FALSE(drive_table_update('Q', "relative"));
    EXPECT_FALSE(drive_table_update('Q', ""));
    EXPECT_FALSE(drive_table_update('5', "SYS:X"));
    EXPECT_EQ(table(), "P: SYS:COURSES\n");

    // Directories cannot be created under /proc, so the update has to report the failure.
    testing_support::scoped_env unwritable("NW_DRIVES", "/proc/nw/drives");
    EXPECT_FALSE(drive_table_update('Q', "SYS:X"));
}

TEST_F(DriveTable, ConcurrentWritersLoseNothing) {
    tmp.write("state/nw/drives", "# kept\n");
    constexpr int rounds = 40;
    // Each thread has four letters of its own, but every update rewrites the shared file. If two
    // updates overlapped, one could write back a table without the other's change.
    auto writer = [](std::string letters) {
        for (int i = 0; i < rounds; ++i)
            for (char letter : letters) {
                EXPECT_TRUE(drive_table_update(letter, "SYS:R" + std::to_string(i)));
                auto read = drive_table_read(); // a reader never sees half a table
                EXPECT_TRUE(read);
            }
    };
    std::thread first(writer, "ABCD");
    std::thread second(writer, "WXYZ");
    first.join();
    second.join();
    auto read = drive_table_read();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 8u);
    // Each letter must show its last round, "SYS:R39"; an older number would mean that a later
    // update was lost.
    for (auto& mapping : *read)
        EXPECT_EQ(mapping.target, "SYS:R" + std::to_string(rounds - 1)) << mapping.letter;
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // comment is still the first line.
    EXPECT_EQ(table().rfind("# kept\n", 0), 0u);
    // No temporary files are left beside the table.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path() / "state/nw"), {}), 2);
}

// A table reached through links is changed where they lead, and locked
// there; the links stay links and nothing is made beside them.
TEST_F(DriveTable, ATableThroughLinksIsChangedWhereTheyLead) {
    namespace fs = std::filesystem;
    struct row {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name in links/, what it holds
    };
    const std::string real = tmp.str() + "/real/drives";
    const row rows[] = {
        {"an absolute link", {{"drives", real}}},
        {"a relative link", {{"drives", "../real/drives"}}},
        {"a chain of two", {{"drives", "next"}, {"next", "../real/drives"}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(tmp.path() / "links");
        fs::remove_all(tmp.path() / "real");
        tmp.mkdir("links");
        tmp.write("real/drives", "H: /home/t1\n");
        std::set<std::string> link_names;
        for (const auto& [name, to] : r.links) {
            fs::create_symlink(to, tmp.path() / "links" / name);
            link_names.insert(name);
        }
        testing_support::scoped_env linked("NW_DRIVES", tmp.str() + "/links/drives");
        ASSERT_TRUE(drive_table_update('P', "SYS:COURSES"));
        EXPECT_EQ(tmp.read("real/drives"), "H: /home/t1\nP: SYS:COURSES\n");
        EXPECT_EQ(drive_table_lookup('P'), "SYS:COURSES");
        EXPECT_EQ(names_in("links"), link_names);
        for (const auto& name : link_names)
            EXPECT_TRUE(fs::is_symlink(tmp.path() / "links" / name)) << name;
        EXPECT_EQ(names_in("real"), (std::set<std::string>{"drives", "drives.lock"}));
    }
}

// A FIFO, socket or device where the table belongs is a table that cannot be
// read: no mapping, no change, and nothing waits for a program at its
// other end.
TEST_F(DriveTable, AFifoOrDeviceIsNoTableAndIsNotWaitedFor) {
    const std::string fifo = tmp.str() + "/state/nw/drives";
    tmp.mkdir("state/nw");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        testing_support::scoped_env drives_at("NW_DRIVES", path);
        EXPECT_FALSE(drive_table_read());
        EXPECT_EQ(drive_table_lookup('P'), std::nullopt);
        EXPECT_FALSE(drive_table_update('P', "SYS:COURSES"));
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::lstat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A rename over the table that the file server refuses for a moment
// (another program has the table open) is made again for a bounded time;
// one that the server goes on refusing (Samba, while the table is held
// open) gives way to the new table written into the old file, a shorter
// one cut to its length. Another refusal changes nothing. The double
// stands in for the server's rename below the table code.
TEST_F(DriveTable, ARenameRefusedForAMomentIsMadeAgain) {
    struct row {
        int refusals;
        int error;
        const char* before;
        char drive;
        const char* target; // nullptr removes the drive's mapping
        const char* after;  // nullptr: no change
    };
    refused_renames server;
    const row rows[] = {
        {4, EBUSY, "H: /home/t1\n", 'Q', "DATA:COURSES", "H: /home/t1\nQ: DATA:COURSES\n"},
        {2, ETXTBSY, "H: /home/t1\n", 'Q', "DATA:COURSES", "H: /home/t1\nQ: DATA:COURSES\n"},
        {1000000, EBUSY, "H: /home/t1\n", 'Q', "DATA:COURSES", "H: /home/t1\nQ: DATA:COURSES\n"},
        {1000000, EBUSY, "H: /home/t1\nQ: DATA:COURSES\n", 'Q', nullptr, "H: /home/t1\n"},
        {1, EPERM, "H: /home/t1\n", 'Q', "DATA:COURSES", nullptr},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.refusals) + " refusals, errno " + std::to_string(r.error) +
                     ", " + r.drive + ": " + (r.target ? r.target : "removed"));
        tmp.write("state/nw/drives", r.before);
        server.refuse(r.refusals, r.error);
        const auto target = r.target ? std::optional<std::string_view>(r.target) : std::nullopt;
        EXPECT_EQ(drive_table_update(r.drive, target), r.after != nullptr);
        EXPECT_EQ(table(), r.after ? r.after : r.before);
        EXPECT_EQ(names_in("state/nw"), (std::set<std::string>{"drives", "drives.lock"}));
    }
}

// New tables that changes which died left beside the table are removed by
// the next change; names of other forms, and what is not a plain file, stay.
TEST_F(DriveTable, TheNextChangeRemovesWhatDeadChangesLeft) {
    tmp.write("state/nw/drives", "H: /home/t1\n");
    for (const char* leftover : {"drives.new-Ab12Cd", "drives.new-zzzzzz", "drives.new-000000"})
        tmp.write(std::string("state/nw/") + leftover, "P: SYS:HALF");
    const std::set<std::string> kept = {"drives.backup", "drives.new-abc", "drives.new-abcdefg",
                                        "xdrives.new-abcdef", "drives.new-ab.def"};
    for (const auto& name : kept)
        tmp.write("state/nw/" + name, "kept");
    tmp.mkdir("state/nw/drives.new-dir123");
    ASSERT_TRUE(drive_table_update('P', "SYS:COURSES"));
    std::set<std::string> expected = kept;
    expected.insert({"drives", "drives.lock", "drives.new-dir123"});
    EXPECT_EQ(names_in("state/nw"), expected);
    EXPECT_EQ(table(), "H: /home/t1\nP: SYS:COURSES\n");
}

// A table that a change lost part way (its rename took the old table away,
// then failed) is taken in by the next change from the newest new table left
// beside it that holds a whole table: not an empty one, not one that does
// not read as a table.
TEST_F(DriveTable, ALostTableIsTakenInFromTheNewestWholeOneLeft) {
    namespace fs = std::filesystem;
    tmp.mkdir("state/nw");
    const auto now = fs::file_time_type::clock::now();
    const struct {
        const char* name;
        const char* content;
        int minutes_ago;
    } left[] = {
        {"drives.new-AAAAAA", "H: /home/old\n", 30},
        {"drives.new-BBBBBB", "H: /home/t1\nP: SYS:COURSES\n", 20},
        {"drives.new-CCCCCC", "", 10},
        {"drives.new-DDDDDD", "not a table\n", 5},
    };
    for (const auto& l : left) {
        tmp.write(std::string("state/nw/") + l.name, l.content);
        fs::last_write_time(tmp.path() / "state/nw" / l.name,
                            now - std::chrono::minutes(l.minutes_ago));
    }
    // A link of that name is no table a change made, wherever it leads.
    tmp.write("elsewhere", "H: /somewhere/else\n");
    fs::create_symlink(tmp.path() / "elsewhere", tmp.path() / "state/nw/drives.new-LINK00");
    ASSERT_TRUE(drive_table_update('Q', "DATA:COURSES"));
    EXPECT_EQ(table(), "H: /home/t1\nP: SYS:COURSES\nQ: DATA:COURSES\n");
    EXPECT_EQ(names_in("state/nw"),
              (std::set<std::string>{"drives", "drives.lock", "drives.new-LINK00"}));
}

// A reader that finds the table gone in the middle of another program's
// change (a file server's rename arrives as a removal, then the rename)
// looks once more after a short wait. A table that stays missing is an
// empty table.
TEST_F(DriveTable, ATableMissingForAMomentIsLookedForAgain) {
    namespace fs = std::filesystem;
    ASSERT_TRUE(drive_table_update('P', "SYS:COURSES"));
    const fs::path file = tmp.path() / "state/nw/drives";
    const fs::path aside = tmp.path() / "state/nw/aside";
    // Old enough to be kept between calls: the table that comes back is the
    // one kept, and each disappearance is waited for again.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(1));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        fs::rename(file, aside);
        std::thread change([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            fs::rename(aside, file);
        });
        EXPECT_EQ(drive_table_lookup('P'), "SYS:COURSES");
        change.join();
    }
    fs::remove(file);
    const auto gone = drive_table_read();
    ASSERT_TRUE(gone);
    EXPECT_TRUE(gone->empty());
}

} // namespace
