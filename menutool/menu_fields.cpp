#include "menutool/menu_fields.h"

#include "platform/ascii.h"

namespace {

constexpr std::string_view crlf = "\r\n";

bool is_entry_mark(char c) {
    // Plain char may be signed, and bytes above 80h would then be negative and fail the
    // comparison; 80h itself is no mark.
    return static_cast<unsigned char>(c) > 0x80;
}

std::string cut(std::string_view text, std::size_t max) {
    return std::string(text.substr(0, max));
}

void append_filled(std::string& out, std::string_view text, std::size_t width) {
    out += text;
    // The subtraction is unsigned, so without the test a longer text would wrap it to a huge fill
    // count.
    if (text.size() < width) out.append(width - text.size(), ' ');
}

// The bytes after the last "^:" of the line; none when the last "^" is not
// followed by ":" or stands among the last three bytes.
std::string plain_program_id(std::string_view line) {
    const std::size_t caret = line.rfind('^');
    // The length test comes before the look at the next byte and keeps that in range: "^:A" gives
    // 0 + 3 >= 3 and no id, "^:AB" gives "AB".
    if (caret == std::string_view::npos || caret + 3 >= line.size() || line[caret + 1] != ':')
        return {};
    return cut(line.substr(caret + 2), program_id_max);
}

std::string hash_line_program_id(std::string_view line) {
    const std::size_t colon = line.rfind(':');
    if (colon == std::string_view::npos) return {};
    return cut(line.substr(colon + 1), program_id_max);
}

// The courseware file name before ".BKM" without its two-character drive
// prefix, such as "P:VELMOX.BKM" giving "VELMOX".
std::string bkm_program_id(std::string_view line) {
    const std::string upper = ascii_upper_text(line);
    const std::size_t bkm = upper.find(".BKM");
    if (bkm == std::string::npos) return {};
    const std::size_t blank = bkm == 0 ? std::string::npos : upper.rfind(' ', bkm - 1);
    const std::size_t start = blank == std::string::npos ? 0 : blank + 1;
    const std::string_view word = std::string_view(upper).substr(start, bkm - start);
    if (word.size() <= 2) return {};
    return cut(word.substr(2), program_id_max);
}

} // namespace

std::optional<char> program_type(std::string_view line) {
    if (line.size() < 2) return std::nullopt;
    if (line[1] == '#') return type_hash_line;
    if (line[1] != '!') return std::nullopt;
    const std::string upper = ascii_upper_text(line);
    if (upper.find("VELMOX") != std::string::npos) return type_velmox;
    if (upper.find("QX70") != std::string::npos) return type_qx70;
    if (upper.find("KERNEL") != std::string::npos) return type_kernel;
    return std::nullopt;
}

std::string menu_description(std::string_view line) {
    if (line.size() <= 2) return {};
    const std::string_view text = line.substr(2);
    return cut(text.substr(0, text.find('^')), description_max);
}

std::optional<program_entry> program_line_fields(std::string_view line, bool typed) {
    if (line.size() < 2) return std::nullopt;
    std::optional<char> type;
    if (typed) {
        type = program_type(line);
        if (!type) return std::nullopt;
    }
    if (!is_entry_mark(line[0]) || (line[1] != '!' && line[1] != '#')) return std::nullopt;

    program_entry entry;
    entry.description = menu_description(line);
    // For a mark byte and "!Intro^RUN P:VELMOX.BKM" the typed form gives type "1" and, from the
    // word "P:VELMOX", the id "VELMOX"; the plain form finds "R" after the "^" and leaves the id
    // empty.
    if (!typed) {
        entry.id = plain_program_id(line);
    } else {
        entry.type = *type;
        entry.id = *type == type_hash_line ? hash_line_program_id(line) : bkm_program_id(line);
    }
    return entry;
}

std::optional<teacher_entry> teacher_entry_fields(std::string_view line) {
    if (line.size() < 2 || !is_entry_mark(line[0]) || line[1] != ':') return std::nullopt;
    teacher_entry entry;
    entry.description = menu_description(line);
    // Starting at 2 steps over the entry's own ":" at position 1.
    const std::size_t colon = line.find(':', 2);
    if (colon != std::string_view::npos) {
        const std::string_view after = line.substr(colon + 1);
        entry.path = cut(after.substr(0, after.find('^')), menu_path_max);
    }
    return entry;
}

std::string program_output_line(const program_entry& entry, bool typed) {
    std::string out = "ID: ";
    append_filled(out, entry.id, program_id_max + 1);
    out += "DESC: ";
    append_filled(out, entry.description, description_max);
    if (typed) {
        out += " TYPE: ";
        out += entry.type;
    }
    out += crlf;
    return out;
}

std::string teacher_output_line(const teacher_entry& entry) {
    std::string out = "DESC:";
    append_filled(out, entry.description, description_max + 1);
    out += "PATH:";
    append_filled(out, entry.path, menu_path_max);
    out += crlf;
    return out;
}
