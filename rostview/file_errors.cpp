/*
 * Turns a DOS error number into a message box and decides whether the program goes on. One table
 * holds the text and the outcome of each known code, and both lookups treat an unlisted code as a
 * disk I/O error that ends the program with 8. While class data loads, report_file_error shows the
 * box and then acts on the outcome; while a report is written, show_file_error shows the same box
 * and only hands the code back. The error box is closed before the waiting notice goes up, and
 * both use browser_memory.work_area.
 */
#include "rostview/file_errors.h"

#include "lib/msgbox/msgbox.h"
#include "lib/screen/screen.h"
#include "platform/dos/error.h"
#include "rostview/workarea.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

struct file_error_message {
    int code;
    bool names_file; // "The file, " + path + text
    std::string_view text;
    file_error_outcome outcome;
};

// Texts with names_file set begin with a comma because they follow the path directly.
constexpr std::array<file_error_message, 8> file_error_messages{{
    {dos_err_invalid_function, true, ", is locked, so it cannot be accessed it at this time.",
     file_error_outcome::ends_with_0},
    {dos_err_file_not_found, true, ", was not found.", file_error_outcome::returns},
    {dos_err_too_many_open_files, false, "Too many files are open.",
     file_error_outcome::ends_with_8},
    {dos_err_access_denied, false, "No room in the directory for the output file.",
     file_error_outcome::ends_with_8},
    {dos_err_disk_full, false, "The disk is full.", file_error_outcome::ends_with_8},
    {dos_err_no_more_files, true, ", was not found.", file_error_outcome::returns},
    {dos_err_write_protected, false, "The disk is write protected.", file_error_outcome::returns},
    {dos_err_drive_not_ready, false, "Drive Not Ready.", file_error_outcome::returns},
}};

constexpr std::string_view disk_io_text = "A disk I/O error has occurred.";
constexpr std::string_view continue_suffix = "$b[Esc]=Continue$b";
constexpr std::string_view please_wait_text = "Please wait...";

const file_error_message* find_message(int code) {
    for (const auto& message : file_error_messages)
        if (message.code == code) return &message;
    return nullptr;
}

void show_text_box(const std::string& text, char lead_in, char style) {
    msg_show(text, static_cast<std::uint16_t>(text.size()), lead_in, style,
             browser_memory.work_area);
}

// The box for a nonzero code, closed by any key.
void show_error_box(int code, std::string_view path) {
    vid_hide_cursor();
    show_text_box(file_error_text(code, path), '$', 'E');
    kbd_wait();
    msg_close();
}

} // namespace

// Code 2 with path "H:\X.ITM" gives "The file, H:\X.ITM, was not found.$b[Esc]=Continue$b"; an
// unlisted code such as 31 gives "A disk I/O error has occurred.  Code: 31" and the same suffix,
// so the number is still shown.
std::string file_error_text(int code, std::string_view path) {
    if (code == dos_ok) return {};
    std::string text;
    if (const auto* message = find_message(code)) {
        if (message->names_file) {
            text = "The file, ";
            text += path;
        }
        text += message->text;
    } else {
        text = disk_io_text;
        text += "  Code: ";
        text += decimal(code).view();
    }
    text += continue_suffix;
    return text;
}

file_error_outcome file_error_outcome_of(int code) {
    if (code == dos_ok) return file_error_outcome::returns;
    const auto* message = find_message(code);
    return message ? message->outcome : file_error_outcome::ends_with_8;
}

int report_file_error(int code, std::string_view path) {
    if (code == dos_ok) return 0;
    show_error_box(code, path);
    const auto outcome = file_error_outcome_of(code);
    // This exit has to stay ahead of the notice: a locked file ends the program with no "Please
    // wait..." box drawn, while the exit with 8 comes after it.
    if (outcome == file_error_outcome::ends_with_0) std::exit(0);
    // The loading goes on under this notice; the next screen replaces it.
    show_text_box(std::string(please_wait_text), ' ', 'N');
    if (outcome == file_error_outcome::ends_with_8) std::exit(8);
    return code;
}

int show_file_error(int code, std::string_view path) {
    if (code == dos_ok) return 0;
    show_error_box(code, path);
    return code;
}
