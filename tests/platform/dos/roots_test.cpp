/*
 * Checks how the start of a DOS path is sorted into a kind of root, and which targets a drive
 * letter may be given. The first test calls only the parser; the second compares the validity
 * check with a real update and lookup, in the drive table the fixture sets up for it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/roots.h"
#include "platform/network/drive_table.h"
#include "tests/platform/dos/server_fixture.h"

namespace {

TEST(DosRoot, TheShapeBeforeTheFirstColonNamesTheKind) {
    struct row {
        std::string_view path;
        dos_root_kind kind;
        std::string_view name, rest;
    };
    // Only the first colon splits: "sys:\a:b" gives name "sys", case kept, and rest "\a:b".
    // Without a volume or drive, the name is empty and the rest is the whole path.
    const row rows[] = {
        {"SYS:CLASSES", dos_root_kind::volume, "SYS", "CLASSES"},
        {"sys:\\a:b", dos_root_kind::volume, "sys", "\\a:b"},
        {"1:X", dos_root_kind::volume, "1", "X"}, // one character that is no letter
        {"h:\\dir", dos_root_kind::drive, "h", "\\dir"},
        {"Z:", dos_root_kind::drive, "Z", ""},
        {"/dir/a:b", dos_root_kind::host_absolute, "", "/dir/a:b"},
        {"\\dir", dos_root_kind::host_absolute, "", "\\dir"},
        {"a\\b:c", dos_root_kind::host_relative, "", "a\\b:c"}, // a separator before the colon
        {":x", dos_root_kind::host_relative, "", ":x"},
        {"", dos_root_kind::host_relative, "", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.path));
        const dos_root root = dos_root_of(r.path);
        EXPECT_EQ(root.kind, r.kind);
        EXPECT_EQ(root.name, r.name);
        EXPECT_EQ(root.rest, r.rest);
    }
}

using DosDriveTarget = server_test;

// What may be a drive's target is decided once, and the drive table keeps
// exactly those.
TEST_F(DosDriveTarget, TheDriveTableKeepsExactlyTheValidTargets) {
    struct row {
        std::string target;
        bool valid;
    };
    // Validity is narrower than the root's kind: "\home\t1" parses as host_absolute yet is refused
    // here.
    const row rows[] = {
        {"SYS:COURSES", true},
        {"data:\\a\\b", true},
        {tmp.str() + "/sys", true},
        {"/", true},
        {"\\home\\t1", false}, // a host directory is written from "/"
        {"H:\\home", false},   // a drive
        {"1:X", false},        // a volume name of one character
        {"relative/dir", false},
        {"a/b:c", false},
        {"SYS:A\tB", false},
        {"SYS:A\x7f", false},
        {"", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.target);
        EXPECT_EQ(dos_drive_target_valid(r.target), r.valid);
        EXPECT_EQ(drive_table_update('Q', r.target), r.valid);
        EXPECT_EQ(drive_table_lookup('Q'), r.valid ? std::optional(r.target) : std::nullopt);
        // Empties Q for the next row, whose lookup must find nothing if its target is refused.
        // Clearing succeeds even when nothing was stored.
        ASSERT_TRUE(drive_table_update('Q', std::nullopt));
    }
}

} // namespace
