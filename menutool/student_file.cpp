#include "menutool/student_file.h"

#include "platform/ascii.h"

#include <string_view>

namespace {

constexpr std::size_t name_offset = 0;
constexpr std::size_t name_size = 25;
constexpr std::size_t user_id_offset = 26;
constexpr std::size_t user_id_size = 10;
constexpr std::size_t text_offset = 37;
constexpr std::string_view generics_mark = "\\GENERICS";
constexpr char end_of_file_mark = 0x1A;

std::string_view zero_ended(const student_record& record, std::size_t offset, std::size_t size) {
    const std::string_view field(record.data() + offset, size);
    return field.substr(0, field.find('\0'));
}

bool is_generic_user(const student_record& record) {
    for (std::size_t i = 0; i < generics_mark.size(); ++i) {
        if (ascii_upper(record[text_offset + i]) != generics_mark[i]) return false;
    }
    return true;
}

} // namespace

std::optional<std::string> student_output_line(const student_record& record, bool generic_only) {
    if (record[0] == end_of_file_mark) return std::nullopt;
    if (generic_only && !is_generic_user(record)) return std::nullopt;
    std::string line = "NAME:";
    line += zero_ended(record, name_offset, name_size);
    line += " USERID:";
    line += zero_ended(record, user_id_offset, user_id_size);
    line += " \r\n";
    return line;
}
