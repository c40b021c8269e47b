// The whole-file line splitting of the class menu and teacher menu files.
//
// A menu file is read whole into one block; lines end in CR LF. A line is at
// most 255 bytes: a longer one comes as pieces of 255 bytes, each taken as a
// line of its own. A CR that is not followed by LF (a bare CR, also a CR as
// the very last byte) ends the file: no further line is taken.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

inline constexpr std::size_t menu_line_max = 255;

// Takes the next line from the front of `rest` and moves `rest` past it (and
// past its CR LF). The line holds no CR. nullopt when `rest` is used up or
// the first CR in `rest` is a bare CR; `rest` is then empty. The last line of
// the data is taken whether or not a CR LF follows it, and nothing follows
// a final CR LF.
std::optional<std::string_view> next_menu_line(std::string_view& rest);
