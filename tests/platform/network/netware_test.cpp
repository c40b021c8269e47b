/*
 * Sends raw request packets to the NetWare shell calls and checks the return code, the reply bytes
 * and the effect on the drive table file. The fixture builds the volumes SYS and DATA in a
 * temporary directory and points the environment settings at them. Directory handles are the
 * visible side of the table: allocating one writes a drive's line, deallocating removes it, and a
 * line written by hand gives a handle as well. Failing calls are checked for what they leave
 * alone, the reply or the table, as much as for their code.
 */
#include "platform/network/netware.h"

#include "platform/network/drive_table.h"
#include "tests/support/env_settings.h"
#include "tests/support/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

// Joins the fixed bytes of a request and a text. Lengths are taken as given and not checked, so
// tests can build packets that contradict themselves.
bytes packet(std::initializer_list<std::uint8_t> head, std::string_view tail = {}) {
    bytes p(head);
    p.insert(p.end(), tail.begin(), tail.end());
    return p;
}

// Allocate Permanent Directory Handle request as crsmap builds it.
bytes allocate_packet(char letter, std::string_view path) {
    // The first byte counts what follows the two length bytes: for "SYS:COURSES" n is 11 and the
    // length 15, in a packet of 17 bytes. Both must fit in a byte, so a path may have at most 251
    // characters.
    const auto n = static_cast<std::uint8_t>(path.size());
    return packet(
        {static_cast<std::uint8_t>(4 + n), 0, 0x12, 0, static_cast<std::uint8_t>(letter), n}, path);
}

// Reads a 16-bit reply field with the high byte first: 0x01 0x02 gives 258. The length at the head
// of a request has its low byte first.
std::uint16_t high_first(const bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

class NetwareShell : public ::testing::Test {
  protected:
    void SetUp() override {
        tmp.mkdir("sys/COURSES");
        tmp.mkdir("data/courses");
        tmp.write("sys/PUBLIC.TXT", "x");
        // The order of the list gives the volume numbers: SYS is 0 and DATA is 1.
        env.set("NW_VOLUMES", "SYS=" + tmp.str() + "/sys:DATA=" + tmp.str() + "/data");
        env.set("NW_DRIVES", table());
        // Keeps a user name in the tester's own environment from reaching the tests.
        env.set("NW_USER", std::nullopt);
    }
    std::string table() const { return tmp.str() + "/state/drives"; }

    std::uint8_t allocate(char letter, std::string_view path, bytes* reply_out = nullptr) {
        // Twelve bytes are the two length bytes and the ten that the first of them announces.
        bytes reply(12, 0);
        reply[0] = 10;
        const auto code = nw_directory_services(allocate_packet(letter, path), reply);
        if (reply_out) {
            *reply_out = reply;
        }
        return code;
    }
    std::uint8_t deallocate(std::uint8_t handle) {
        // The reply has its two length bytes and announces no room after them.
        bytes reply{0, 0};
        return nw_directory_services(packet({2, 0, 0x14, handle}), reply);
    }

    // Declared before env and so destroyed after it: the settings are undone while the directory
    // still exists.
    testing_support::temp_dir tmp;
    testing_support::env_settings env;
};

TEST_F(NetwareShell, VolumeStatisticsGiveTheNameAndTheHostFigures) {
    // Filled with a value other than zero, so that a byte the call leaves unwritten shows up in
    // the check of the name's padding.
    bytes reply(28, 0xEE);
    ASSERT_EQ(nw_get_volume_statistics(1, reply), nw_ok);

    EXPECT_EQ(std::string(reply.begin() + 10, reply.begin() + 14), "DATA");
    EXPECT_THAT(bytes(reply.begin() + 14, reply.end()), ::testing::Each(0));

    const unsigned sectors = high_first(reply, 0);
    const unsigned total = high_first(reply, 2);
    const unsigned avail = high_first(reply, 4);
    ASSERT_GT(sectors, 0u);
    EXPECT_LE(avail, total);
    EXPECT_LE(high_first(reply, 8), high_first(reply, 6));
    // The block figures describe the host file system the volume lives on.
    const auto space = std::filesystem::space(tmp.path() / "data");
    const unsigned long long block = sectors * 512ull;
    // The total is the capacity in whole blocks, rounded down, so one more block must exceed it.
    // At 0xFFFF the 16-bit field is full and the true count may be larger, so the comparison is
    // left out.
    if (total < 0xFFFF) {
        EXPECT_LE(total * block, space.capacity);
        EXPECT_GT(total * block + block, space.capacity);
    }
}

TEST_F(NetwareShell, VolumeStatisticsGiveSixteenNameBytesWithoutTerminator) {
    // The name has seventeen letters and its field, bytes 10 to 25, has sixteen: the Q is cut and
    // no zero byte follows.
    env.set("NW_VOLUMES", "SYS=" + tmp.str() + "/sys:ABCDEFGHIJKLMNOPQ=" + tmp.str() + "/data");
    bytes reply(28, 0);
    ASSERT_EQ(nw_get_volume_statistics(1, reply), nw_ok);
    EXPECT_EQ(std::string(reply.begin() + 10, reply.begin() + 26), "ABCDEFGHIJKLMNOP");
}

TEST_F(NetwareShell, VolumeStatisticsFailForMissingVolumes) {
    env.set("NW_VOLUMES", "SYS=" + tmp.str() + "/sys:GONE=" + tmp.str() +
                              "/gone:FILE=" + tmp.str() + "/sys/PUBLIC.TXT");
    // A missing directory, a file instead of a directory, beyond the list.
    for (std::uint8_t volume : std::initializer_list<std::uint8_t>{1, 2, 3, 255}) {
        SCOPED_TRACE(int(volume));
        bytes reply(28, 0xEE);
        EXPECT_NE(nw_get_volume_statistics(volume, reply), nw_ok);
        // A failed call must leave the whole reply as it was.
        EXPECT_THAT(reply, ::testing::Each(0xEE));
    }
    // One byte too short. Volume 0 exists, so the size of the reply is the one reason to fail.
    bytes short_reply(27, 0);
    EXPECT_NE(nw_get_volume_statistics(0, short_reply), nw_ok);
    // Without a volume list even number 0 is unknown.
    env.set("NW_VOLUMES", std::nullopt);
    bytes reply(28, 0);
    EXPECT_NE(nw_get_volume_statistics(0, reply), nw_ok);
}

TEST_F(NetwareShell, ConnectionInformationGivesTheUserInCapitals) {
    env.set("NW_USER", "teacher01");
    ASSERT_EQ(nw_get_connection_number(), 1);
    // The packets menutool builds: request zero-filled, reply length 255.
    bytes request(4, 0);
    request[0] = 2;
    request[2] = 0x16;
    request[3] = nw_get_connection_number();
    // Two length bytes and the 255 bytes they announce.
    bytes reply(257, 0);
    reply[0] = 0xFF;

    ASSERT_EQ(nw_connection_services(request, reply), nw_ok);
    EXPECT_EQ(reply[0], 0xFF);
    EXPECT_EQ(reply[1], 0x00);
    EXPECT_EQ(high_first(reply, 6), 1); // a user
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[8])), "TEACHER01");
    // "TEACHER01" takes bytes 8 to 16; the rest of the name field, up to byte 55, must be zero.
    EXPECT_THAT(bytes(reply.begin() + 17, reply.begin() + 56), ::testing::Each(0));
    EXPECT_GE(reply[56], 100); // years since 1900
    EXPECT_THAT(reply[57], ::testing::AllOf(::testing::Ge(1), ::testing::Le(12)));
    EXPECT_THAT(reply[58], ::testing::AllOf(::testing::Ge(1), ::testing::Le(31)));
    EXPECT_THAT(reply[62], ::testing::Le(6));
}

// The name field has 48 bytes, so 47 of the 60 letters stay and the last byte remains zero.
TEST_F(NetwareShell, ConnectionInformationCutsLongNamesToLeaveATerminator) {
    env.set("NW_USER", std::string(60, 'u'));
    bytes reply(257, 0);
    reply[0] = 0xFF;
    ASSERT_EQ(nw_connection_services(packet({2, 0, 0x16, 1}), reply), nw_ok);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&reply[8])), std::string(47, 'U'));
}

TEST_F(NetwareShell, ConnectionInformationFailsWithoutALoggedInUser) {
    struct row {
        const char* what;
        std::optional<std::string> user;
        bytes request;
        std::uint8_t reply_length;
    };
    // Each row spoils one thing. The request with length 9 has two bytes after its length field,
    // and the last row announces 20 bytes of reply although the buffer is larger, so the announced
    // length has to count.
    const row rows[] = {
        {"no NW_USER", std::nullopt, packet({2, 0, 0x16, 1}), 0xFF},
        {"empty NW_USER", "", packet({2, 0, 0x16, 1}), 0xFF},
        {"other connection", "smith", packet({2, 0, 0x16, 2}), 0xFF},
        {"other subfunction", "smith", packet({2, 0, 0x17, 1}), 0xFF},
        {"length beyond the packet", "smith", packet({9, 0, 0x16, 1}), 0xFF},
        {"reply area too short", "smith", packet({2, 0, 0x16, 1}), 20},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        env.set("NW_USER", r.user);
        bytes reply(257, 0);
        reply[0] = r.reply_length;
        EXPECT_NE(nw_connection_services(r.request, reply), nw_ok);
        // Starts behind the two length bytes; nothing of the user may have been written after
        // them.
        EXPECT_THAT(bytes(reply.begin() + 2, reply.end()), ::testing::Each(0));
    }
}

TEST_F(NetwareShell, AllocateWritesTheMappingAndDeallocateRemovesIt) {
    tmp.write("state/drives", "# home\nH: /home/t1\n");
    bytes reply;
    ASSERT_EQ(allocate('P', "SYS:COURSES", &reply), nw_ok);
    // Drives are numbered from A as 0, so 15 is P and 7 is H.
    const std::uint8_t handle = nw_get_directory_handle(15);
    EXPECT_NE(handle, 0);
    EXPECT_EQ(reply[2], handle);
    EXPECT_EQ(tmp.read("state/drives"), "# home\nH: /home/t1\nP: SYS:COURSES\n");

    // Mapping again replaces the drive's line; the other drives keep theirs.
    ASSERT_EQ(allocate('p', "DATA:courses"), nw_ok);
    EXPECT_EQ(tmp.read("state/drives"), "# home\nH: /home/t1\nP: DATA:courses\n");
    // A new target for the same drive keeps the handle a program may already hold.
    EXPECT_EQ(nw_get_directory_handle(15), handle);
    EXPECT_NE(nw_get_directory_handle(7), 0); // H:, written by hand
    EXPECT_EQ(nw_get_directory_handle(16), 0);

    ASSERT_EQ(deallocate(handle), nw_ok);
    EXPECT_EQ(nw_get_directory_handle(15), 0);
    EXPECT_EQ(tmp.read("state/drives"), "# home\nH: /home/t1\n");
    // The first call removed the mapping, so the handle no longer stands for anything.
    EXPECT_NE(deallocate(handle), nw_ok);
}

TEST_F(NetwareShell, AllocateRefusesWhatIsNotAnExistingVolumeDirectory) {
    const std::string before = "H: /home/t1\n";
    tmp.write("state/drives", before);
    struct row {
        const char* what;
        bytes request;
    };
    bytes relative = allocate_packet('P', "COURSES");
    // Byte 3 is zero in the packets of allocate_packet. With a source handle the path would be
    // relative to that handle, which the call must refuse.
    relative[3] = 8; // a source directory handle
    // The two packets built by hand differ in which length is wrong: in the first 15 is right and
    // the path length 30 is too large; in the second the path length 11 is right and 40 exceeds
    // the packet.
    const row rows[] = {
        {"missing directory", allocate_packet('P', "SYS:NOPE")},
        {"unknown volume", allocate_packet('P', "XYZ:COURSES")},
        {"a file", allocate_packet('P', "SYS:PUBLIC.TXT")},
        {"drive path", allocate_packet('P', "H:\\")},
        {"host path", allocate_packet('P', tmp.str() + "/sys")},
        {"line break in the path", allocate_packet('P', "SYS:COURSES\nQ: SYS:")},
        {"not a drive letter", allocate_packet('1', "SYS:COURSES")},
        {"source handle", relative},
        {"path beyond the packet", packet({15, 0, 0x12, 0, 'P', 30}, "SYS:COURSES")},
        {"length beyond the span", packet({40, 0, 0x12, 0, 'P', 11}, "SYS:COURSES")},
        {"unknown subfunction", packet({2, 0, 0x13, 0})},
        {"empty packet", bytes{}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        bytes reply(12, 0);
        reply[0] = 10;
        EXPECT_NE(nw_directory_services(r.request, reply), nw_ok);
        EXPECT_EQ(tmp.read("state/drives"), before);
    }
    // Zero is what nw_get_directory_handle gives for a drive without a mapping, so it must not be
    // accepted as a handle.
    EXPECT_NE(deallocate(0), nw_ok);
    EXPECT_NE(deallocate(16), nw_ok); // P: holds no handle
    EXPECT_NE(deallocate(200), nw_ok);
    EXPECT_EQ(tmp.read("state/drives"), before);
}

TEST_F(NetwareShell, ABrokenDriveTableMakesTheCallsFailAndStaysAsItWas) {
    struct row {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; they get the
        // row's directory as an argument.
        void (*make)(const testing_support::temp_dir&);
    };
    const row rows[] = {
        {"directory", [](const testing_support::temp_dir& t) { t.mkdir("state/drives/x"); }},
        {"garbage",
         [](const testing_support::temp_dir& t) {
             t.write("state/drives", "H: /home/t1\nP: SYS:COURSES\n\x01\x02 not a mapping\n");
         }},
        {"symbolic link loop",
         [](const testing_support::temp_dir& t) {
             t.mkdir("state");
             std::filesystem::create_symlink("drives", t.path() / "state/drives");
         }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A directory for each row, since the table's path becomes a directory, a file or a link
        // in turn. The volumes stay in the fixture's tmp.
        testing_support::temp_dir state;
        env.set("NW_DRIVES", state.str() + "/state/drives");
        r.make(state);
        const auto snapshot = [&] {
            std::error_code ec;
            // The error code form does not throw on the link loop; it gives false, and the fixed
            // text stands for the state instead.
            return std::filesystem::is_regular_file(state.path() / "state/drives", ec)
                       ? state.read("state/drives")
                       : std::string("<not a file>");
        };
        const std::string before = snapshot();

        bytes reply(12, 0);
        reply[0] = 10;
        // SYS:COURSES exists and the packet is well formed, so the broken table is the one reason
        // to fail.
        EXPECT_NE(nw_directory_services(allocate_packet('Q', "SYS:COURSES"), reply), nw_ok);
        EXPECT_NE(deallocate(16), nw_ok);
        EXPECT_EQ(nw_get_directory_handle(15), 0);
        EXPECT_EQ(snapshot(), before);
    }
}

TEST_F(NetwareShell, AnUnreadableDriveTableMakesTheCallsFail) {
    tmp.write("state/drives", "P: SYS:COURSES\n");
    std::filesystem::permissions(table(), std::filesystem::perms::none);
    // A privileged user such as root can read the file in spite of its permissions, and then there
    // is nothing to test.
    if (std::ifstream(table()).good()) {
        GTEST_SKIP() << "permissions do not keep this user from reading";
    }
    EXPECT_NE(allocate('Q', "SYS:COURSES"), nw_ok);
    EXPECT_NE(deallocate(16), nw_ok);
    EXPECT_EQ(nw_get_directory_handle(15), 0);
    // Gives reading back so that the content can be compared; the failed calls must not have
    // replaced the file.
    std::filesystem::permissions(table(), std::filesystem::perms::owner_read);
    EXPECT_EQ(tmp.read("state/drives"), "P: SYS:COURSES\n");
}

} // namespace
