/*
 * Finds a terminal's compiled terminfo entry and reads single capabilities from its bytes without
 * the curses library. terminfo_entry returns the raw file; the other readers take those bytes, and
 * each calls layout_of first to work out where the sections start. layout_of checks only the
 * header, so each reader compares its own positions with the entry's size before it reads. The
 * extended capabilities lie behind the standard ones and are found by name instead of by index.
 */
#include "platform/terminal/terminfo.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int max_colors = 13; // the number capability colors
constexpr int legacy_magic = 0432;
// Entries with this magic store their numbers in four bytes instead of two; counts and string
// offsets stay at two.
constexpr int extended_magic = 01036;

// Little-endian and signed, so FF FF reads as -1, which marks a missing value. Nothing is checked
// here: the caller makes sure that at + 1 lies inside the entry.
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

// In order of preference, since terminfo_entry takes the first file that opens: the user's own
// settings come before the system's directories. Empty elements of TERMINFO_DIRS are skipped.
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

// The sections of a compiled entry.
struct entry_layout {
    int magic, names, bools, numbers, strings, table;
    std::size_t bools_at, numbers_at, strings_at, table_at;
};

std::optional<entry_layout> layout_of(std::string_view b) {
    if (b.size() < 12) {
        return std::nullopt;
    }
    entry_layout l{short_at(b, 0),
                   short_at(b, 2),
                   short_at(b, 4),
                   short_at(b, 6),
                   short_at(b, 8),
                   short_at(b, 10),
                   0,
                   0,
                   0,
                   0};
    if ((l.magic != legacy_magic && l.magic != extended_magic) || l.names < 0 || l.bools < 0 ||
        l.numbers < 0) {
        return std::nullopt;
    }
    l.bools_at = 12 + static_cast<std::size_t>(l.names);
    l.numbers_at = l.bools_at + static_cast<std::size_t>(l.bools);
    // With 10 bytes of names and 37 booleans, the booleans start at 22 and end at 59, so the
    // numbers start at 60. Fifteen numbers then put the string offsets at 90, or at 120 with
    // four-byte numbers.
    l.numbers_at += l.numbers_at % 2; // numbers start on an even byte
    std::size_t width = l.magic == extended_magic ? 4 : 2;
    l.strings_at = l.numbers_at + static_cast<std::size_t>(l.numbers) * width;
    // A negative string count is taken as none, so that the table's position does not move
    // backwards.
    l.table_at = l.strings_at + static_cast<std::size_t>(std::max(l.strings, 0)) * 2;
    return l;
}

// String capability `index`, or empty when the entry lacks it.
std::string_view string_cap(std::string_view b, const entry_layout& l, int index) {
    // The offset list lies before the table, so a table that fits in the entry covers the read of
    // the offset too.
    if (index >= l.strings ||
        l.table_at + static_cast<std::size_t>(std::max(l.table, 0)) > b.size()) {
        return {};
    }
    int offset = short_at(b, l.strings_at + static_cast<std::size_t>(index) * 2);
    // A negative offset marks a capability that is absent or cancelled.
    if (offset < 0 || offset >= l.table) {
        return {};
    }
    std::string_view rest = b.substr(l.table_at + static_cast<std::size_t>(offset),
                                     static_cast<std::size_t>(l.table - offset));
    // A string without its NUL ends with the table.
    return rest.substr(0, rest.find('\0'));
}

} // namespace

std::optional<std::string> terminfo_entry(std::string_view term) {
    // A slash would let the name lead out of the directories searched, and term[0] below needs at
    // least one character.
    if (term.empty() || term.find('/') != std::string_view::npos) {
        return std::nullopt;
    }
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(term[0]));
    for (const std::string& dir : search_directories()) {
        // Directories are named by the first letter or by its code in hex: "xterm" is tried as
        // x/xterm, then as 78/xterm.
        for (const std::string& sub : {std::string(1, term[0]), std::string(hex)}) {
            std::ifstream in(dir + "/" + sub + "/" + std::string(term), std::ios::binary);
            if (in) {
                return std::string((std::istreambuf_iterator<char>(in)), {});
            }
        }
    }
    return std::nullopt;
}

std::optional<int> terminfo_colours_from_entry(std::string_view b) {
    std::optional<entry_layout> l = layout_of(b);
    if (!l) {
        return std::nullopt;
    }
    // An entry may stop before the colours when the later numbers are all absent. That gives -1,
    // the value of an absent number, while nullopt means the entry could not be read.
    if (l->numbers <= max_colors) {
        return -1;
    }
    std::size_t width = l->magic == extended_magic ? 4 : 2;
    // With the numbers at 60, the colours stand at 60 + 13 x 2 = 86, or at 112 in the wide form.
    std::size_t pos = l->numbers_at + max_colors * width;
    if (pos + width > b.size()) {
        return std::nullopt;
    }
    return width == 4 ? int_at(b, pos) : short_at(b, pos);
}

std::optional<int> terminfo_colours(std::string_view term) {
    std::optional<std::string> bytes = terminfo_entry(term);
    return bytes ? terminfo_colours_from_entry(*bytes) : std::nullopt;
}

// Only the start of the string table has to lie inside the entry; string_cap checks its end.
bool terminfo_readable(std::string_view b) {
    std::optional<entry_layout> l = layout_of(b);
    return l && l->table_at <= b.size();
}

bool terminfo_standard_flag(std::string_view b, int index) {
    std::optional<entry_layout> l = layout_of(b);
    // Only 1 counts as set, so a cancelled flag reads as false. The index must not be negative.
    return l && index < l->bools && l->bools_at + static_cast<std::size_t>(index) < b.size() &&
           b[l->bools_at + static_cast<std::size_t>(index)] == 1;
}

std::string terminfo_standard_string(std::string_view b, int index) {
    std::optional<entry_layout> l = layout_of(b);
    return l ? std::string(string_cap(b, *l, index)) : std::string();
}

std::optional<std::string> terminfo_extended_string(std::string_view b, std::string_view name) {
    std::optional<entry_layout> l = layout_of(b);
    if (!l || l->table < 0) {
        return std::nullopt;
    }
    // The extended part follows the standard strings, on an even byte: a
    // header of five counts, then its booleans, numbers, string offsets and
    // name offsets, then its table of string values followed by the names
    // of all its capabilities (booleans, numbers, strings) in order.
    std::size_t at = l->table_at + static_cast<std::size_t>(l->table);
    at += at % 2;
    if (at + 10 > b.size()) {
        return std::nullopt;
    }
    const int bools = short_at(b, at);
    const int numbers = short_at(b, at + 2);
    const int strings = short_at(b, at + 4);
    // The count at + 6 is passed over, as the number of offsets follows from the other counts.
    const int table_size = short_at(b, at + 8);
    if (bools < 0 || numbers < 0 || strings < 0 || table_size < 0) {
        return std::nullopt;
    }
    std::size_t offsets_at = at + 10 + static_cast<std::size_t>(bools);
    offsets_at += offsets_at % 2;
    offsets_at += static_cast<std::size_t>(numbers) * (l->magic == extended_magic ? 4 : 2);
    // An offset for each string value, then one for each name.
    const auto offsets = static_cast<std::size_t>(strings * 2 + bools + numbers);
    const std::size_t table_at = offsets_at + offsets * 2;
    if (table_at + static_cast<std::size_t>(table_size) > b.size()) {
        return std::nullopt;
    }
    const std::string_view table = b.substr(table_at, static_cast<std::size_t>(table_size));
    // The names are the table's last NUL-ended texts.
    std::vector<std::string_view> texts;
    // Each text is cut at its NUL; a last piece without one is dropped.
    for (std::size_t from = 0; from < table.size();) {
        const std::size_t end = table.find('\0', from);
        if (end == std::string_view::npos) {
            break;
        }
        texts.push_back(table.substr(from, end - from));
        from = end + 1;
    }
    const auto names = static_cast<std::size_t>(bools + numbers + strings);
    // Also keeps the subtraction below from wrapping round.
    if (texts.size() < names) {
        return std::nullopt;
    }
    // Counted from the end, because absent strings have no value in the table. With 8 texts and 5
    // names, 2 of them for booleans, the string names start at 8 - 5 + 2 = 5.
    const std::size_t first_string_name =
        texts.size() - names + static_cast<std::size_t>(bools + numbers);
    for (int i = 0; i < strings; ++i) {
        if (texts[first_string_name + static_cast<std::size_t>(i)] != name) {
            continue;
        }
        // Names and value offsets share one order, so name i belongs to offset i.
        const int offset = short_at(b, offsets_at + static_cast<std::size_t>(i) * 2);
        // A capability that is listed but absent gives nullopt, while one with an empty value
        // gives an empty string.
        if (offset < 0 || offset >= table_size) {
            return std::nullopt;
        }
        const std::string_view value = table.substr(static_cast<std::size_t>(offset));
        return std::string(value.substr(0, value.find('\0')));
    }
    return std::nullopt;
}
