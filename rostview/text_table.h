// The class browser's tables of texts: class names and descriptions,
// students and programs, report lines.
#pragma once

#include <array>
#include <string>

// A table of texts: a fixed number of entries, each its own allocation; the
// entries in use are counted separately.
inline constexpr int table_capacity = 100;
using text_table = std::array<std::string, table_capacity>;

// Gives back the allocation of every entry; all entries are empty afterwards.
void text_table_release(text_table& table);
