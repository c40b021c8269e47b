// A terminal type's compiled terminfo entry, looked up where ncurses looks,
// and its capabilities read by their index in ncurses' tables (what they
// mean for the presenter is decided in capabilities.h).
#pragma once

#include "platform/internal.h"

#include <optional>
#include <string>
#include <string_view>

// The bytes of the terminal type's compiled entry, from the first directory
// that has it; absent when none has.
std::optional<std::string> terminfo_entry(std::string_view term);

// The colour count of the terminal type: absent when no entry is found or
// the entry cannot be read; 0 or less when the entry names no colours.
std::optional<int> terminfo_colours(std::string_view term);

// The colour count from the bytes of a compiled entry (legacy 16-bit or
// extended 32-bit number format); absent when they are not an entry.
std::optional<int> terminfo_colours_from_entry(std::string_view entry);

// A string capability of the entry's extended (user-defined) part by its
// name, such as Se (the cursor's own shape back); absent when the entry
// lacks it or the bytes are not an entry.
std::optional<std::string> terminfo_extended_string(std::string_view entry, std::string_view name);

// A string capability of the entry's standard part by its index in
// ncurses' table; empty when the entry lacks it.
std::string terminfo_standard_string(std::string_view entry, int index);

// A boolean capability of the entry's standard part by its index in
// ncurses' table; false when the entry lacks it.
bool terminfo_standard_flag(std::string_view entry, int index);

// Whether the bytes are a compiled entry whose standard part is whole.
bool terminfo_readable(std::string_view entry);
