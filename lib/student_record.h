// The student record of a class user file, as the class browser and the menu
// tool both read it: 70 bytes each, read in binary mode. The name at offset 0
// (25 bytes) and the user id at 26 (10 bytes) each end at their first zero
// byte; a generic user's text field at 37 begins with "\GENERICS" in any case.
// A record whose first byte is 1Ah is no student.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

inline constexpr std::size_t student_record_size = 70;

using student_record = std::array<char, student_record_size>;

// A text field of the record: where it starts and how many bytes it has.
struct student_record_field {
    std::size_t offset;
    std::size_t size;
};
inline constexpr student_record_field student_name_field{0, 25};
inline constexpr student_record_field student_id_field{26, 10};
inline constexpr std::size_t student_text_offset = 37;
inline constexpr char student_end_of_file_mark = 0x1A;

// The text of a field of a whole record (student_record_size bytes), up to
// the field's first zero byte.
constexpr std::string_view student_field_text(std::string_view record, student_record_field field) {
    const std::string_view text = record.substr(field.offset, field.size);
    return text.substr(0, text.find('\0'));
}
