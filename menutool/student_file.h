// The student records of a class user file (lib/student_record.h) as the
// menu tool lists them.
#pragma once

#include "lib/student_record.h"

#include <optional>
#include <string>

// The listing's line for a record: "NAME:" + name + " USERID:" + user id +
// " " + CR LF. nullopt when the record is skipped: an end-of-file mark, or
// not a generic user while only generic users are listed.
std::optional<std::string> student_output_line(const student_record& record, bool generic_only);
