/*
 * Pins down the bytes that crsmap exchanges with the shell: the requests it builds, the reply
 * areas it prepares and the volume statistics it reads back. The functions are called directly
 * with fixed input, so no shell, drive table or environment is involved.
 */
#include "crsmap/packets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<std::uint8_t>;

bytes with_text(bytes head, std::string_view text) {
    head.insert(head.end(), text.begin(), text.end());
    return head;
}

TEST(CrsmapPackets, AllocateRequestIsLaidOutByteForByte) {
    struct row {
        std::string path;
        int drive;
        bytes expected;
    };
    // The first word is the path length plus 4: 11 + 4 = 15 for SYS:COURSES. For 252 characters it
    // is 256, stored as 0, 1. The letter is 'A' plus the drive number, so 15 gives 'P'.
    const row rows[] = {
        {"SYS:COURSES", 15, with_text({15, 0, 0x12, 0, 'P', 11}, "SYS:COURSES")},
        {"DATA:COURSES", 16, with_text({16, 0, 0x12, 0, 'Q', 12}, "DATA:COURSES")},
        // A volume name of 15 characters: path of 23, request length 27.
        {"ABCDEFGHIJKLMNO:COURSES", 17,
         with_text({27, 0, 0x12, 0, 'R', 23}, "ABCDEFGHIJKLMNO:COURSES")},
        // The length word is low byte first.
        {std::string(252, 'V'), 0, with_text({0, 1, 0x12, 0, 'A', 252}, std::string(252, 'V'))},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(allocate_request(r.path, r.drive), r.expected);
    }
}

TEST(CrsmapPackets, ReplyAreasAndDeallocateRequest) {
    const auto allocate_reply = allocate_reply_area();
    EXPECT_EQ(bytes(allocate_reply.begin(), allocate_reply.end()),
              (bytes{10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const auto request = deallocate_request(0xA7);
    EXPECT_EQ(bytes(request.begin(), request.end()), (bytes{2, 0, 0x14, 0xA7}));
    const auto reply = deallocate_reply_area();
    EXPECT_EQ(bytes(reply.begin(), reply.end()), (bytes{0, 0}));
}

TEST(CrsmapPackets, VolumeStatisticsAreReadHighByteFirst) {
    // Bytes not listed are zero, and the zero after DATA is what ends the name.
    std::array<std::uint8_t, 28> reply{0x00, 0x08, 0x12, 0x34, 0x01, 0x02, 0xFF,
                                       0xFE, 0x80, 0x00, 'D',  'A',  'T',  'A'};
    reply[26] = 1;
    const auto stats = parse_volume_statistics(reply);
    EXPECT_EQ(stats.sectors_per_block, 8);
    EXPECT_EQ(stats.total_blocks, 0x1234u);
    EXPECT_EQ(stats.available_blocks, 0x0102u);
    // The last two counts have their top bit set, so a signed reading would show up here.
    EXPECT_EQ(stats.total_directory_slots, 0xFFFEu);
    EXPECT_EQ(stats.available_directory_slots, 0x8000u);
    EXPECT_EQ(stats.volume_name, "DATA");
}

TEST(CrsmapPackets, VolumeNameEndsAtTheFirstZeroAndAfterFifteen) {
    struct row {
        std::string field; // the 16 name bytes
        std::string expected;
    };
    // The explicit length 8 keeps the bytes behind the embedded zero, which a plain literal would
    // lose. The third row fills all 16 bytes and still yields 15 characters.
    const row rows[] = {
        {std::string("VOL1\0XYZ", 8), "VOL1"},
        {"ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO"},
        {std::string(1, '\0') + "HIDDEN", ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.expected);
        std::array<std::uint8_t, 28> reply{};
        // A field may have at most 16 characters, since byte 26 is set separately below. Shorter
        // ones are followed by the zeros of the cleared array.
        std::copy(r.field.begin(), r.field.end(), reply.begin() + 10);
        reply[26] = 'Z'; // the removable flag is not part of the name
        EXPECT_EQ(parse_volume_statistics(reply).volume_name, r.expected);
    }
}

} // namespace
