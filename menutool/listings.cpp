#include "menutool/listings.h"

#include "lib/runtime/fatal.h"
#include "menutool/menu_fields.h"
#include "menutool/menu_lines.h"
#include "menutool/student_file.h"
#include "platform/dos/error.h"
#include "platform/dos/file.h"

#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>

namespace {

// An open DOS file handle, closed when it goes out of scope. Close errors of
// a file that was only read change nothing the listing has done.
struct input_file {
    int handle = -1;
    input_file() = default;
    input_file(const input_file&) = delete;
    input_file& operator=(const input_file&) = delete;
    ~input_file() {
        if (handle >= 0) (void)dos_close(handle);
    }
};

[[nodiscard]] bool open_input(std::string_view path, input_file& file) {
    return dos_open(path, dos_access::read, dos_mode::binary, file.handle) == dos_ok;
}

// One write per line; a short count loses output and so counts as a failure.
[[nodiscard]] bool write_line(std::string_view line) {
    std::size_t done = 0;
    return dos_write(dos_stdout, line, done) == dos_ok && done == line.size();
}

// The end of a listing: the lines gathered for standard output are written
// now, and a listing whose last lines did not all reach it failed.
[[nodiscard]] int listing_done() {
    return dos_commit(dos_stdout) == dos_ok ? 0 : 1;
}

// Reads until the buffer is full or the data ends; false on a read error.
[[nodiscard]] bool read_fully(int handle, std::span<char> buffer, std::size_t& total) {
    total = 0;
    while (total < buffer.size()) {
        std::size_t done = 0;
        if (dos_read(handle, buffer.subspan(total), done) != dos_ok) return false;
        if (done == 0) break;
        total += done;
    }
    return true;
}

// Opens the menu file, reads it whole and hands each line to `output_for`,
// writing the line it gives back, if any.
template <typename OutputFor> int line_listing(std::string_view path, OutputFor output_for) {
    input_file file;
    if (!open_input(path, file)) return 1;
    if (dos_stdout_binary() != dos_ok) return 1;
    std::uint32_t length = 0;
    if (dos_file_length(file.handle, length) != dos_ok || length > menu_file_max) return 1;
    std::unique_ptr<char[]> block = lib_try_alloc<char>(length == 0 ? 1 : length);
    if (!block) return 1;
    std::size_t size = 0;
    if (!read_fully(file.handle, std::span<char>(block.get(), length), size)) return 1;

    std::string_view rest(block.get(), size);
    while (const std::optional<std::string_view> line = next_menu_line(rest)) {
        const std::optional<std::string> out = output_for(*line);
        if (out && !write_line(*out)) return 1;
    }
    return listing_done();
}

} // namespace

int student_listing(std::string_view path, bool generic_only) {
    input_file file;
    if (!open_input(path, file)) return 1;
    if (dos_stdout_binary() != dos_ok) return 1;
    for (;;) {
        bool at_end = false;
        if (dos_eof(file.handle, at_end) != dos_ok) return 1;
        if (at_end) return listing_done();
        student_record record{};
        std::size_t size = 0;
        if (!read_fully(file.handle, record, size)) return 1;
        if (size == 0) return listing_done();
        const std::optional<std::string> line = student_output_line(record, generic_only);
        if (line && !write_line(*line)) return 1;
    }
}

int program_listing(std::string_view path, bool typed) {
    return line_listing(path, [typed](std::string_view line) -> std::optional<std::string> {
        const std::optional<program_entry> entry = program_line_fields(line, typed);
        if (!entry) return std::nullopt;
        return program_output_line(*entry, typed);
    });
}

int teacher_menu_listing(std::string_view path) {
    return line_listing(path, [](std::string_view line) -> std::optional<std::string> {
        const std::optional<teacher_entry> entry = teacher_entry_fields(line);
        if (!entry) return std::nullopt;
        return teacher_output_line(*entry);
    });
}
