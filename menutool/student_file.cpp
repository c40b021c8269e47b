/*
 * Turns one student record into its listing line, checking the record's first byte and, on
 * request, its generic mark before any field is read.
 */
#include "menutool/student_file.h"

#include "platform/ascii.h"

#include <string_view>

namespace {

constexpr std::string_view generics_mark = "\\GENERICS";

std::string_view field_text(const student_record& record, student_record_field field) {
    return student_field_text(std::string_view(record.data(), record.size()), field);
}

bool is_generic_user(const student_record& record) {
    // Compares just the nine bytes at the text offset, so "\generics2" matches too. Nothing here
    // checks bounds: the record must reach nine bytes past that offset.
    return names_equal_nocase(
        std::string_view(record.data() + student_text_offset, generics_mark.size()), generics_mark);
}

} // namespace

std::optional<std::string> student_output_line(const student_record& record, bool generic_only) {
    if (record[0] == student_end_of_file_mark) return std::nullopt;
    if (generic_only && !is_generic_user(record)) return std::nullopt;
    std::string line = "NAME:";
    line += field_text(record, student_name_field);
    line += " USERID:";
    line += field_text(record, student_id_field);
    line += " \r\n";
    return line;
}
