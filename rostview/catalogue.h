// The teacher's class catalogue: the class directories under
// "SYS:CLASSES\" + user id + "\", found by the pattern "kvx*", and the
// description of each, held in two parallel tables sorted by description.
// Also the sort and search helpers that the other class browser screens use.
#pragma once

#include "rostview/text_table.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The teacher's classes. Entry i of both tables describes the same class.
// Filled by load_classes, read-only afterwards, emptied by release_classes.
struct catalogue_fields {
    text_table class_names;        // directory names as the search returns them
    text_table class_descriptions; // at most 97 characters each
    int class_count = 0;           // 0 to table_capacity
};
extern catalogue_fields catalogue;

// "SYS:CLASSES\" + user id + "\": the teacher's class folder. Nothing when
// the user id holds "\", "/", ":" or "..", which would lead the paths built
// on it out of the teacher's own folder.
std::optional<std::string> class_folder(std::string_view user_id);

// Finds the teacher's classes and fills both tables, sorted by description
// with shell_sort_pair; returns the class count (also in class_count), which
// the caller gives to the class list. Every match of "kvx*" (directories and
// files alike, any letter case) is taken as a class, the first
// table_capacity of them that have a description file; the rest are
// ignored. A missing description file shows the "was not found" box and the
// class is left out; other file errors go to report_file_error, which may
// end the program. No memory: out_of_memory_stop.
int load_classes(std::string_view user_id);

// Empties both tables and sets the class count to 0.
void release_classes();

// The description held by the first bytes of a description file as a text
// mode read gave them (at most 100): the last byte counts as '^', bytes 1
// and 2 are skipped, and the description runs from the third byte up to the
// first '^' (or a NUL byte). Fewer than three bytes: an empty description.
std::string description_from_data(std::string_view data);

// Compares at most `positions` bytes, the end of a text or a NUL byte in it
// ending the comparison with the bytes there compared unchanged; otherwise
// 'A'-'Z' are folded to lower case and bytes compared unsigned. -1, 0 or +1.
int compare_folded(std::string_view a, std::string_view b, std::size_t positions);

// The key length of shell_sort_pair.
inline constexpr std::size_t sort_key_length = 38;

// Shell sort with halving gaps of the first `count` keys by compare_folded
// over sort_key_length positions; each exchange of keys moves the companion
// entries in step (an empty companion: none). Keys that compare equal are
// never exchanged with each other directly. `count` is clamped to the sizes
// of the tables given.
void shell_sort_pair(std::span<std::string> key, std::span<std::string> companion, int count);

// The place of the first occurrence of the pattern in the text (up to its
// first NUL byte), compared by compare_folded over the pattern's length;
// nothing when there is none.
std::optional<std::size_t> find_nocase(std::string_view text, std::string_view pattern);

// Directory search into the current disk transfer area (dta_set). 0 and
// the found name copied into `name`, or the DOS error number (2, 3, 18).
[[nodiscard]] int dir_find_first(std::string_view pattern, std::uint8_t attribute_mask,
                                 std::string& name);
[[nodiscard]] int dir_find_next(std::string& name);
