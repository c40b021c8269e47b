// The student records of a class user file: 70 bytes each, read in binary
// mode. Name at offset 0 (25 bytes), user id at 26 (10 bytes), each ending
// at its first zero byte; a generic user's text field at 37 begins with
// "\GENERICS" in any case. A record whose first byte is 1Ah is no student.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

inline constexpr std::size_t student_record_size = 70;

using student_record = std::array<char, student_record_size>;

// The listing's line for a record: "NAME:" + name + " USERID:" + user id +
// " " + CR LF. nullopt when the record is skipped: an end-of-file mark, or
// not a generic user while only generic users are listed.
std::optional<std::string> student_output_line(const student_record& record, bool generic_only);
