// The students and programs of one class, read from the class user file
// (name + ".use", fixed 70-byte student records) and the class menu file
// ("S.MNU", whose lines with '!' or '#' as second character are programs)
// in the class's directory under the teacher's class folder.
#pragma once

#include "lib/student_record.h"
#include "rostview/catalogue.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The members of the investigated class. Entry i of the three student
// tables belongs to one student; names and ids stay in file order, the lines
// are sorted. Entry i of both program tables belongs to one program; sorted
// by id.
struct members_fields {
    text_table student_names; // record bytes 0-24, unchanged
    text_table student_ids;   // record bytes 26-35, unchanged
    text_table student_lines; // name + "(" + id + ")", the students list
    int student_count = 0;
    text_table program_names; // titles, the programs list
    text_table program_ids;   // at most 8 letters and digits
    int program_count = 0;
};
extern members_fields members;

// The longest program title kept, as the title buffer of 100 bytes holds it.
inline constexpr std::size_t program_title_limit = 99;

// The fields of one student record. Bytes missing from a short record count
// as blanks; each field ends at a NUL byte in it.
struct student_fields {
    std::string name;
    std::string id;
    std::string line;
};
student_fields student_from_record(std::string_view record);

// The title and id of a line of the class menu file (its line feed
// included), or nothing when its second character is neither '!' nor '#'.
// The title runs from the third character to the first '^' after it, or to
// the end of the line without its line feed; it keeps at most
// program_title_limit characters. The id is the at most 8 characters after
// "^%V%G^:" (any letter case) up to the first that is not a letter or digit;
// empty without the marker.
struct program_fields {
    std::string title;
    std::string id;
};
std::optional<program_fields> program_from_line(std::string_view line);

// Fills the student tables of the class at catalogue entry `class_entry`,
// one entry per 70-byte read of the class user file in text mode, the first
// table_capacity records only, and sorts the lines case-insensitively. A
// file that cannot be opened gives no students and no message; a failed
// close goes to report_file_error. No memory: out_of_memory_stop.
void load_students(std::string_view user_id, int class_entry);

// Fills the program tables from the class menu file, read in text mode in
// pieces of at most 255 characters (each piece tested as a line of its
// own), the first table_capacity program lines only, and sorts them by id
// with shell_sort_pair. A file that cannot be opened or closed goes to
// report_file_error; when that returns after a failed open there are no
// programs. No memory: out_of_memory_stop.
void load_programs(std::string_view user_id, int class_entry);

// Empties the five tables and sets both counts to 0.
void release_members();
