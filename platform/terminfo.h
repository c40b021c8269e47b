// The number of colours a terminal type has, from its compiled terminfo
// entry (the max_colors capability), looked up where ncurses looks.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The colour count of the terminal type: absent when no entry is found or
// the entry cannot be read; 0 or less when the entry names no colours.
std::optional<int> terminfo_colours(std::string_view term);

// The colour count from the bytes of a compiled entry (legacy 16-bit or
// extended 32-bit number format); absent when they are not an entry.
std::optional<int> terminfo_colours_from_entry(std::string_view entry);
