/*
 * Builds the request packets and reply areas for directory handles and decodes the volume
 * statistics reply. Requests are laid out byte by byte, so the result does not depend on the
 * machine's byte order. The functions are independent of each other and keep no state.
 */
#include "crsmap/packets.h"

#include <algorithm>

namespace {

std::uint16_t high_first(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>((bytes[at] << 8) | bytes[at + 1]);
}

} // namespace

std::vector<std::uint8_t> allocate_request(std::string_view path, int drive) {
    const std::size_t length = std::min<std::size_t>(path.size(), 255);
    // Counts the four bytes before the path but not the length word. "SYS:COURSES" on drive 15
    // gives 4 + 11 = 15, so the packet starts 0F 00 12 00, then 'P' and 0B. The longest path gives
    // 259, which needs the high byte too.
    const std::size_t packet_length = 4 + length;
    std::vector<std::uint8_t> packet;
    packet.reserve(2 + packet_length);
    packet.push_back(static_cast<std::uint8_t>(packet_length & 0xFF));
    packet.push_back(static_cast<std::uint8_t>(packet_length >> 8));
    packet.push_back(subfunction_allocate_permanent);
    packet.push_back(0);
    packet.push_back(static_cast<std::uint8_t>('A' + drive));
    packet.push_back(static_cast<std::uint8_t>(length));
    packet.insert(packet.end(), path.begin(), path.begin() + static_cast<std::ptrdiff_t>(length));
    return packet;
}

std::array<std::uint8_t, 12> allocate_reply_area() {
    return {10, 0};
}

std::array<std::uint8_t, 4> deallocate_request(std::uint8_t handle) {
    return {2, 0, subfunction_deallocate, handle};
}

std::array<std::uint8_t, 2> deallocate_reply_area() {
    return {0, 0};
}

volume_statistics
parse_volume_statistics(std::span<const std::uint8_t, volume_statistics_reply_size> reply) {
    volume_statistics stats;
    stats.sectors_per_block = high_first(reply, 0);
    stats.total_blocks = high_first(reply, 2);
    stats.available_blocks = high_first(reply, 4);
    stats.total_directory_slots = high_first(reply, 6);
    stats.available_directory_slots = high_first(reply, 8);
    const auto name = reply.subspan(10, volume_name_max);
    // A name that fills all 15 bytes has no zero; find() then returns the end of the field and the
    // whole field is taken.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    stats.volume_name.assign(name.begin(), end);
    return stats;
}
