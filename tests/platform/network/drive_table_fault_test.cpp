// The drive table on a file server that is lost in the middle of a change:
// a rename that took the old table away before it failed, and a read cut
// short, lose no line of the table. The server is the tests' own FUSE
// layer (tests/support/fault_fs.h).
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "platform/network/drive_table.h"
#include "tests/support/fault_fs.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

class DriveTableOnAFailingServer : public ::testing::Test {
  protected:
    testing_support::temp_dir tmp;
    testing_support::fault_fs fs{tmp};
    testing_support::scoped_env drives{"NW_DRIVES", fs.mount() + "/state/drives"};
    const std::string hand_written = "H: /home/t1\n# the teacher's own drives above\n";

    void SetUp() override {
        KVX_REQUIRE_FAULT_FS(fs);
        tmp.write("backing/state/drives", hand_written);
    }
    void TearDown() override { fs.heal(); }

    std::string table() const { return tmp.read("backing/state/drives"); }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / "backing/state"))
            found.insert(entry.path().filename().string());
        return found;
    }
};

// The client took the old table away, then lost its server before the
// rename: the change fails, and the next one starts from the table it was
// making, not from an empty one.
TEST_F(DriveTableOnAFailingServer, ARenameLostPartWayIsTakenInByTheNextChange) {
    fs.fail(EIO, "m");
    EXPECT_FALSE(drive_table_update('P', "SYS:COURSES"));
    fs.heal();
    EXPECT_FALSE(std::filesystem::exists(tmp.path() / "backing/state/drives"));
    ASSERT_TRUE(drive_table_update('Q', "DATA:COURSES"));
    EXPECT_EQ(table(), hand_written + "P: SYS:COURSES\nQ: DATA:COURSES\n");
    EXPECT_EQ(names(), (std::set<std::string>{"drives", "drives.lock"}));
}

// A read that the server ends before the table's length is no table to
// write back: the change fails and the table stays whole.
TEST_F(DriveTableOnAFailingServer, AReadCutShortChangesNothing) {
    fs.fail(EIO, "e");
    EXPECT_FALSE(drive_table_update('P', "SYS:COURSES"));
    fs.heal();
    EXPECT_EQ(table(), hand_written);
    ASSERT_TRUE(drive_table_update('P', "SYS:COURSES"));
    EXPECT_EQ(table(), hand_written + "P: SYS:COURSES\n");
}

} // namespace
