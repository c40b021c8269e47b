// What a terminal type can do, from its compiled terminfo entry, looked up
// where ncurses looks: its number of colours and the capabilities that save
// the presenter bytes.
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <string_view>

// The capabilities read here, by their index in ncurses' tables of
// booleans, numbers and strings (and by ncurses' names for them).
namespace terminfo_flag {
enum : int { back_color_erase = 28 };
} // namespace terminfo_flag
namespace terminfo_number {
enum : int { max_colors = 13 };
} // namespace terminfo_number
namespace terminfo_string {
// clang-format off
enum : int {
    change_scroll_region = 3, clr_eol = 6, enter_alt_charset_mode = 25, erase_chars = 37,
    exit_alt_charset_mode = 38, parm_delete_line = 106, parm_index = 109, parm_insert_line = 110,
    parm_right_cursor = 112, parm_rindex = 113, repeat_char = 121, acs_chars = 146, ena_acs = 155,
};
// clang-format on
} // namespace terminfo_string

// The bytes of the terminal type's compiled entry, from the first directory
// that has it; absent when none has.
std::optional<std::string> terminfo_entry(std::string_view term);

// The colour count of the terminal type: absent when no entry is found or
// the entry cannot be read; 0 or less when the entry names no colours.
std::optional<int> terminfo_colours(std::string_view term);

// The colour count from the bytes of a compiled entry (legacy 16-bit or
// extended 32-bit number format); absent when they are not an entry.
std::optional<int> terminfo_colours_from_entry(std::string_view entry);

// The capabilities the presenter uses beyond placing the cursor and writing
// characters. A string capability counts only when the entry gives it in the
// ANSI form the presenter sends.
struct terminfo_features {
    bool back_colour_erase = false;   // bce: erasing fills with the current background
    bool erase_chars = false;         // ech: ESC [ n X
    bool erase_line = false;          // el: ESC [ K
    bool scroll_region = false;       // csr, indn and rin: ESC [ t ; b r, ESC [ n S / T
    bool insert_delete_lines = false; // il and dl: ESC [ n L / M
    bool cursor_right = false;        // cuf: ESC [ n C
    bool repeat_char = false;         // rep: the character, then ESC [ n-1 b
    bool operator==(const terminfo_features&) const = default;
};

// The features of the terminal type; absent when no entry is found or it
// cannot be read.
std::optional<terminfo_features> terminfo_features_of(std::string_view term);

// The features from the bytes of a compiled entry; absent when they are not one.
std::optional<terminfo_features> terminfo_features_from_entry(std::string_view entry);

// A string capability of the entry's extended (user-defined) part by its
// name, such as Se (the cursor's own shape back); absent when the entry
// lacks it or the bytes are not an entry.
std::optional<std::string> terminfo_extended_string(std::string_view entry, std::string_view name);

// A string capability of the entry's standard part by its index in
// ncurses' table (terminfo_string); empty when the entry lacks it.
std::string terminfo_standard_string(std::string_view entry, int index);
