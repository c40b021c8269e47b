#include "menutool/menu_lines.h"

std::optional<std::string_view> next_menu_line(std::string_view& rest) {
    if (rest.empty()) return std::nullopt;
    const std::size_t cr = rest.find('\r');
    // The first CR decides, however far ahead it lies: a bare one stops the
    // file before the line that holds it.
    if (cr != std::string_view::npos && (cr + 1 == rest.size() || rest[cr + 1] != '\n')) {
        rest = {};
        return std::nullopt;
    }
    if (cr != std::string_view::npos && cr <= menu_line_max) {
        const std::string_view line = rest.substr(0, cr);
        rest.remove_prefix(cr + 2);
        return line;
    }
    const std::string_view piece = rest.substr(0, menu_line_max);
    rest.remove_prefix(piece.size());
    return piece;
}
