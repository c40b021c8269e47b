// Menu file line splitting and the fields of menu lines and student records
// on arbitrary bytes: no fault, and every output line keeps its layout.
#include "menutool/menu_fields.h"
#include "menutool/menu_lines.h"
#include "menutool/student_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// Uses abort and not assert, so the checks also hold in builds with NDEBUG and the fuzzer sees a
// failure as a crash.
void require(bool condition) {
    if (!condition) std::abort();
}

bool ends_in_crlf(std::string_view line) {
    // The size is tested first because size() - 2 would wrap around for a shorter line and substr
    // would throw.
    return line.size() >= 2 && line.substr(line.size() - 2) == "\r\n";
}

// A line may yield no entry, which is fine; when it does, the fields must keep their limits and
// the output its fixed length, 59 or 67 characters for programs and 79 for teachers, line end
// included.
void check_line(std::string_view line) {
    require(line.size() <= menu_line_max);
    require(line.find('\r') == std::string_view::npos);
    for (const bool typed : {false, true}) {
        if (const auto entry = program_line_fields(line, typed)) {
            require(entry->id.size() <= program_id_max);
            require(entry->description.size() <= description_max);
            // The type letter is checked only for typed entries.
            require(!typed || std::string_view("N12O").find(entry->type) != std::string_view::npos);
            const std::string out = program_output_line(*entry, typed);
            require(out.size() == (typed ? 67u : 59u) && ends_in_crlf(out));
        }
    }
    if (const auto entry = teacher_entry_fields(line)) {
        require(entry->description.size() <= description_max);
        require(entry->path.size() <= menu_path_max);
        const std::string out = teacher_output_line(*entry);
        require(out.size() == 79u && ends_in_crlf(out));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    // next_menu_line shortens rest as it goes, so an empty rest after the loop shows that no input
    // was left unread.
    std::string_view rest = bytes;
    const char* taken_to = bytes.data();
    while (const auto line = next_menu_line(rest)) {
        // Lines come in file order, each from the data itself.
        require(line->data() >= taken_to &&
                line->data() + line->size() <= bytes.data() + bytes.size());
        // The next line may not start before this point, which rules out overlapping or repeated
        // lines.
        taken_to = line->data() + line->size();
        check_line(*line);
    }
    require(rest.empty());

    for (std::size_t at = 0; at < size; at += student_record_size) {
        student_record record{};
        // The last piece may be shorter than a record; the cleared record then supplies zeros for
        // what is missing.
        std::copy_n(bytes.data() + at, std::min(student_record_size, size - at), record.begin());
        for (const bool generic_only : {false, true}) {
            if (const auto line = student_output_line(record, generic_only)) {
                require(line->starts_with("NAME:") && line->ends_with(" \r\n"));
                // The 5 is "NAME:" and the 3 is the closing space with the line end, so the line
                // has at most 51 characters.
                require(line->size() <= 5 + 25 + 8 + 10 + 3);
            }
        }
    }
    return 0;
}
