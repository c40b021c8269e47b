// The NetWare shell packets crsmap builds and reads. A packet starts with a
// 16-bit length, low byte first, counting the bytes after it; numbers the
// server puts into a reply are high byte first.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::uint8_t subfunction_allocate_permanent = 0x12;
inline constexpr std::uint8_t subfunction_deallocate = 0x14;
inline constexpr std::size_t volume_statistics_reply_size = 28;
inline constexpr std::size_t volume_name_max = 15;

// Allocate Permanent Directory Handle request for `path` on drive number
// `drive` (0 for A:): length 4 + path length, 12h, source handle 0, the drive
// letter "A" + drive, the path length, the path without terminator. A path
// longer than 255 characters is cut to 255 (the length is one byte).
std::vector<std::uint8_t> allocate_request(std::string_view path, int drive);

// Its reply area: the length word 10 and ten zero bytes for the new
// directory handle and the effective rights mask.
std::array<std::uint8_t, 12> allocate_reply_area();

// Deallocate Directory Handle request: length 2, 14h, the handle.
std::array<std::uint8_t, 4> deallocate_request(std::uint8_t handle);

// Its reply area: the length word 0.
std::array<std::uint8_t, 2> deallocate_reply_area();

// The volume statistics record, numbers in native order.
struct volume_statistics {
    std::uint16_t sectors_per_block = 0;
    std::uint32_t total_blocks = 0;
    std::uint32_t available_blocks = 0;
    std::uint32_t total_directory_slots = 0;
    std::uint32_t available_directory_slots = 0;
    std::string volume_name; // up to the first zero byte, at most 15 characters
};

// The record of a Get Volume Statistics reply of 28 bytes.
volume_statistics
parse_volume_statistics(std::span<const std::uint8_t, volume_statistics_reply_size> reply);
