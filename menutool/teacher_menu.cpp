/*
 * Builds a menu file path from the name the network shell reports for this connection. The
 * connection number is asked first because the request carries it; a failed request ends with an
 * empty path before the name is taken from the reply.
 */
#include "menutool/teacher_menu.h"

#include "platform/network/netware.h"

#include <array>
#include <cstdint>

namespace {

constexpr std::uint8_t get_connection_information = 0x16;
constexpr std::size_t reply_length = 255;
constexpr std::size_t object_name_offset = 8;
constexpr std::size_t object_name_max = 48;
constexpr std::size_t name_part = 10;

} // namespace

std::string teacher_menu_file_name(std::string_view object_name) {
    object_name = object_name.substr(0, object_name_max);
    object_name = object_name.substr(0, object_name.find('\0'));
    std::string name(object_name.substr(0, name_part));
    // Can only lengthen here, as the name is already cut to 10; an empty name gives
    // "________.__#".
    name.resize(name_part, '_');
    return name.substr(0, 8) + "." + name.substr(8, 2) + "#";
}

std::string teacher_menu_path() {
    const std::uint8_t connection = nw_get_connection_number();
    const std::array<std::uint8_t, 4> request{2, 0, get_connection_information, connection};
    std::array<std::uint8_t, 2 + reply_length> reply{};
    // The reply length goes in low byte first: 255 is FFh, 00h.
    reply[0] = static_cast<std::uint8_t>(reply_length & 0xFF);
    reply[1] = static_cast<std::uint8_t>(reply_length >> 8);
    if (nw_connection_services(request, reply) != nw_ok) return {};
    const std::string_view name(reinterpret_cast<const char*>(reply.data()) + object_name_offset,
                                object_name_max);
    return std::string(teacher_menus_directory) + teacher_menu_file_name(name);
}
