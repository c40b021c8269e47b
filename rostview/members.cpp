/*
 * Loads the students and the programs of one class into the shared members tables. Each loader
 * empties its own tables, builds a path from the user id and the catalogue entry, opens one
 * text-mode file and turns its records or lines into table entries through student_from_record or
 * program_from_line. The catalogue has to be loaded first, because the class name comes from
 * catalogue.class_names. Students and programs have separate tables and counts, so either can be
 * loaded without disturbing the other.
 */
#include "rostview/members.h"

#include "lib/screen/screen.h"
#include "platform/ascii.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"
#include "rostview/file_errors.h"
#include "rostview/workarea.h"

#include <algorithm>
#include <array>
#include <limits>
#include <new>

members_fields members;

namespace {

constexpr std::size_t menu_line_limit = 255;
constexpr std::size_t program_id_limit = 8;
constexpr std::string_view program_id_marker = "^%V%G^:";

std::string_view up_to_nul(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

bool is_letter_or_digit(char c) {
    return ascii_is_letter(c) || (c >= '0' && c <= '9');
}

// The path of a file in the class directory, or nothing for a user id that
// finds no classes or an entry that is not a class of the catalogue.
std::optional<std::string> class_directory(std::string_view user_id, int class_entry) {
    // The range test has to come before the table is indexed. An empty name marks an entry without
    // a class; without this test the path would point into the teacher's folder itself.
    if (class_entry < 0 || class_entry >= table_capacity ||
        catalogue.class_names[class_entry].empty())
        return std::nullopt;
    auto folder = class_folder(user_id);
    if (!folder) return std::nullopt;
    return *folder + catalogue.class_names[class_entry] + "\\";
}

void clear_students() {
    text_table_release(members.student_names);
    text_table_release(members.student_ids);
    text_table_release(members.student_lines);
    members.student_count = 0;
}

void clear_programs() {
    text_table_release(members.program_names);
    text_table_release(members.program_ids);
    members.program_count = 0;
}

// Reads a text-mode handle in pieces of at most menu_line_limit
// characters, each ending after a line feed or where the limit falls. A read
// error ends the data as the end of the file does.
struct menu_line_reader {
    int handle;
    std::array<char, 512> buffer{};
    std::size_t next = 0;
    std::size_t filled = 0;

    // Refills the buffer only when it is used up, so a piece can span two reads. A line of 300
    // characters and a line feed comes out as pieces of 255 and 46. A last line without a line
    // feed is still delivered; false means that not one character was left.
    bool read_piece(std::string& piece) {
        piece.clear();
        while (piece.size() < menu_line_limit) {
            if (next == filled) {
                std::size_t done = 0;
                if (dos_read(handle, buffer, done) != dos_ok || done == 0) break;
                next = 0;
                filled = done;
            }
            const char c = buffer[next++];
            piece += c;
            if (c == '\n') break;
        }
        return !piece.empty();
    }
};

void read_students(int handle) {
    student_record record;
    while (members.student_count < table_capacity) {
        std::size_t done = 0;
        // A read error ends the loop as the end of the file does, and the students read so far are
        // kept.
        if (dos_read(handle, record, done) != dos_ok || done == 0) break;
        // Only the bytes this read delivered: a short last record is padded
        // with blanks, never with what the buffer held before.
        auto fields = student_from_record(std::string_view(record.data(), done));
        members.student_names[members.student_count] = std::move(fields.name);
        members.student_ids[members.student_count] = std::move(fields.id);
        members.student_lines[members.student_count] = std::move(fields.line);
        ++members.student_count;
    }
    // Only the lines are sorted, so afterwards student_lines[i] need not be the student of
    // student_names[i] and student_ids[i]. The position limit is the largest possible, which
    // compares whole lines rather than the 38 positions of shell_sort_pair.
    std::sort(members.student_lines.begin(), members.student_lines.begin() + members.student_count,
              [](const std::string& a, const std::string& b) {
                  return compare_folded(a, b, std::numeric_limits<std::size_t>::max()) < 0;
              });
}

void read_programs(int handle) {
    menu_line_reader reader{handle};
    std::string piece;
    // The count is tested first, so nothing more is read once the tables are full. Lines that are
    // not programs take no entry.
    while (members.program_count < table_capacity && reader.read_piece(piece)) {
        auto fields = program_from_line(piece);
        if (!fields) continue;
        members.program_names[members.program_count] = std::move(fields->title);
        members.program_ids[members.program_count] = std::move(fields->id);
        ++members.program_count;
    }
    // The ids are the key and the titles move with them, which keeps both tables in step. A
    // program without an id has an empty key and sorts to the front; the order among equal ids is
    // not fixed.
    if (members.program_count > 0)
        shell_sort_pair(members.program_ids, members.program_names, members.program_count);
}

} // namespace

student_fields student_from_record(std::string_view record) {
    // Filling up to the full record size lets both fields be cut at their usual places even when
    // the last record is short.
    std::string padded(record.substr(0, student_record_size));
    padded.resize(student_record_size, ' ');
    student_fields fields;
    fields.name = student_field_text(padded, student_name_field);
    fields.id = student_field_text(padded, student_id_field);
    fields.line = fields.name + "(" + fields.id + ")";
    return fields;
}

// "A!Editor^%V%G^:ED1.X" gives the title "Editor" and the id "ED1": the title stops at the first
// '^', which here begins the marker, and the id stops at the dot.
std::optional<program_fields> program_from_line(std::string_view line) {
    line = up_to_nul(line);
    if (line.size() < 2 || (line[1] != '!' && line[1] != '#')) return std::nullopt;
    program_fields fields;
    std::string_view title = line.substr(2);
    if (auto caret = title.find('^'); caret != std::string_view::npos)
        title = title.substr(0, caret);
    else if (title.ends_with('\n'))
        title.remove_suffix(1);
    fields.title = title.substr(0, program_title_limit);
    if (auto marker = find_nocase(line, program_id_marker)) {
        // A match covers the whole marker, so this start is at most the line's length and substr
        // cannot throw; a marker at the very end gives an empty id.
        std::string_view id = line.substr(*marker + program_id_marker.size(), program_id_limit);
        const auto end = std::find_if_not(id.begin(), id.end(), is_letter_or_digit);
        fields.id = id.substr(0, static_cast<std::size_t>(end - id.begin()));
    }
    return fields;
}

void load_students(std::string_view user_id, int class_entry) {
    vid_hide_cursor();
    // Clearing comes before every early return, so a class whose file cannot be opened never shows
    // the students of the class viewed before.
    clear_students();
    const auto directory = class_directory(user_id, class_entry);
    if (!directory) return;
    const std::string path = *directory + catalogue.class_names[class_entry] + ".use";
    // Text mode: each read takes one 70-byte record of the file, whatever
    // CRs it drops, and a Ctrl-Z ends the records.
    int handle = 0;
    if (dos_open(path, dos_access::read, dos_mode::text, handle) != dos_ok) return;
    try {
        read_students(handle);
    } catch (const std::bad_alloc&) {
        out_of_memory_stop();
    }
    if (int code = dos_close(handle); code != dos_ok) (void)report_file_error(code, path);
}

void load_programs(std::string_view user_id, int class_entry) {
    vid_hide_cursor();
    clear_programs();
    const auto directory = class_directory(user_id, class_entry);
    if (!directory) return;
    const std::string path = *directory + "S.MNU";
    int handle = 0;
    if (int code = dos_open(path, dos_access::read, dos_mode::text, handle); code != dos_ok) {
        (void)report_file_error(code, path);
        return;
    }
    try {
        read_programs(handle);
    } catch (const std::bad_alloc&) {
        out_of_memory_stop();
    }
    if (int code = dos_close(handle); code != dos_ok) (void)report_file_error(code, path);
}

void release_members() {
    clear_students();
    clear_programs();
}
