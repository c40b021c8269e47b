/*
 * Finds the compiled terminfo entry of a terminal type and reads its colour count.
 * terminfo_colours walks the directories from search_directories and gives the bytes of the first
 * file it can open to terminfo_colours_from_entry, which works out the number's place from the
 * sizes in the header. Nothing is cached: a lookup reads the environment and the disk again.
 */
#include "platform/terminfo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int max_colors_index = 13;
constexpr int legacy_magic = 0432;
constexpr int extended_magic = 01036;

// Little-endian whatever the host; the signed result keeps FFFFh as -1. The caller makes sure that
// both bytes exist.
int16_t short_at(std::string_view b, std::size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

int32_t int_at(std::string_view b, std::size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = v << 8 | static_cast<uint8_t>(b[at + static_cast<std::size_t>(i)]);
    }
    return static_cast<int32_t>(v);
}

// The order is the priority: the user's own settings come before the system directories.
std::vector<std::string> search_directories() {
    std::vector<std::string> dirs;
    if (const char* t = std::getenv("TERMINFO"); t && *t) {
        dirs.emplace_back(t);
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        dirs.push_back(std::string(home) + "/.terminfo");
    }
    if (const char* list = std::getenv("TERMINFO_DIRS"); list && *list) {
        std::string_view rest(list);
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            std::string_view dir = rest.substr(0, colon);
            if (!dir.empty()) {
                dirs.emplace_back(dir);
            }
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* d :
         {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo", "/usr/lib/terminfo"}) {
        dirs.emplace_back(d);
    }
    return dirs;
}

} // namespace

std::optional<int> terminfo_colours_from_entry(std::string_view b) {
    if (b.size() < 12) {
        return std::nullopt;
    }
    int magic = short_at(b, 0);
    if (magic != legacy_magic && magic != extended_magic) {
        return std::nullopt;
    }
    int names = short_at(b, 2);
    int bools = short_at(b, 4);
    int numbers = short_at(b, 6);
    if (names < 0 || bools < 0 || numbers < 0) {
        return std::nullopt;
    }
    std::size_t at = 12 + static_cast<std::size_t>(names) + static_cast<std::size_t>(bools);
    at += at % 2; // numbers start on an even byte
    // Indexes start at 0, so an entry with 13 numbers ends at index 12 and has no colour count.
    if (numbers <= max_colors_index) {
        return -1;
    }
    std::size_t width = magic == extended_magic ? 4 : 2;
    // With 15 name bytes and 38 flags the numbers start at 12 + 15 + 38 = 65, rounded up to 66;
    // the count is then at 66 + 26 = 92 (legacy) or 66 + 52 = 118 (extended).
    std::size_t pos = at + max_colors_index * width;
    if (pos + width > b.size()) {
        return std::nullopt;
    }
    return width == 4 ? int_at(b, pos) : short_at(b, pos);
}

std::optional<int> terminfo_colours(std::string_view term) {
    // A slash would let the name lead out of the searched directories.
    if (term.empty() || term.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& dir : search_directories()) {
        // Entries are filed under the first letter or its hex code: "xterm" is tried as x/xterm,
        // then 78/xterm.
        for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
            std::ifstream in(dir + "/" + sub + "/" + std::string(term), std::ios::binary);
            if (!in) {
                continue;
            }
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            return terminfo_colours_from_entry(bytes);
        }
    }
    return std::nullopt;
}
