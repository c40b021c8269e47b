#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/network/drive_table.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class DriveTable : public ::testing::Test {
  protected:
    testing_support::temp_dir tmp;
    testing_support::scoped_env drives{"NW_DRIVES", tmp.str() + "/state/nw/drives"};
    std::string table() const { return tmp.read("state/nw/drives"); }
};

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
    tmp.write("state/nw/drives", "# mapped by the administrator\n"
                                 "\n"
                                 "h: /home/t1\r\n"
                                 "P:SYS:COURSES\n"
                                 "  Q:   DATA:COURSES  \n"
                                 "   # indented comment\n"
                                 "H: /home/t2\n");
    auto read = drive_table_read();
    ASSERT_TRUE(read);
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
    auto empty = drive_table_read();
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    for (const char* bad :
         {"H /home\n", "H:\n", "1: /x\n", "H: relative/dir\n", "H: X:\\DIR\n", "HH: /x\n"}) {
        SCOPED_TRACE(bad);
        tmp.write("state/nw/drives", std::string("P: SYS:COURSES\n") + bad);
        EXPECT_FALSE(drive_table_read());
        EXPECT_EQ(drive_table_lookup('P'), std::nullopt);
    }
    std::filesystem::remove(tmp.path() / "state/nw/drives");
    tmp.mkdir("state/nw/drives");
    EXPECT_FALSE(drive_table_read());
}

TEST_F(DriveTable, UpdateCreatesTheTableAndItsDirectory) {
    ASSERT_TRUE(drive_table_update('p', "SYS:COURSES"));
    EXPECT_EQ(table(), "P: SYS:COURSES\n");
    ASSERT_TRUE(drive_table_update('Q', "DATA:COURSES"));
    ASSERT_TRUE(drive_table_update('P', "ARCHIVE:COURSES"));
    EXPECT_EQ(table(), "P: ARCHIVE:COURSES\nQ: DATA:COURSES\n");
    ASSERT_TRUE(drive_table_update('P', std::nullopt));
    ASSERT_TRUE(drive_table_update('R', std::nullopt));
    EXPECT_EQ(table(), "Q: DATA:COURSES\n");
}

TEST_F(DriveTable, UpdateKeepsEveryOtherLineByteForByte) {
    const std::string before =
        "# school drives\r\n\nH:   /home/t1   \n\tP: SYS:OLD\nP: SYS:OLDER\n# end";
    tmp.write("state/nw/drives", before);
    ASSERT_TRUE(drive_table_update('P', "SYS:COURSES"));
    EXPECT_EQ(table(), "# school drives\r\n\nH:   /home/t1   \nP: SYS:COURSES\n# end");
    ASSERT_TRUE(drive_table_update('R', "DATA:COURSES"));
    EXPECT_EQ(table(),
              "# school drives\r\n\nH:   /home/t1   \nP: SYS:COURSES\n# end\nR: DATA:COURSES\n");
    ASSERT_TRUE(drive_table_update('P', std::nullopt));
    EXPECT_EQ(table(), "# school drives\r\n\nH:   /home/t1   \n# end\nR: DATA:COURSES\n");
}

TEST_F(DriveTable, RefusesWhatItCannotKeep) {
    const std::string malformed = "P: SYS:COURSES\nnot a mapping\n";
    tmp.write("state/nw/drives", malformed);
    EXPECT_FALSE(drive_table_update('Q', "DATA:COURSES"));
    EXPECT_FALSE(drive_table_update('P', std::nullopt));
    EXPECT_EQ(table(), malformed);

    tmp.write("state/nw/drives", "P: SYS:COURSES\n");
    EXPECT_FALSE(drive_table_update('Q', "DATA:X\nR: /etc")); // one line only
    EXPECT_FALSE(drive_table_update('Q', "relative"));
    EXPECT_FALSE(drive_table_update('Q', ""));
    EXPECT_FALSE(drive_table_update('5', "SYS:X"));
    EXPECT_EQ(table(), "P: SYS:COURSES\n");

    testing_support::scoped_env unwritable("NW_DRIVES", "/proc/nw/drives");
    EXPECT_FALSE(drive_table_update('Q', "SYS:X"));
}

TEST_F(DriveTable, ConcurrentWritersLoseNothing) {
    tmp.write("state/nw/drives", "# kept\n");
    constexpr int rounds = 40;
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
    for (auto& mapping : *read)
        EXPECT_EQ(mapping.target, "SYS:R" + std::to_string(rounds - 1)) << mapping.letter;
    EXPECT_EQ(table().rfind("# kept\n", 0), 0u);
    // No temporary files are left beside the table.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path() / "state/nw"), {}), 2);
}

} // namespace
