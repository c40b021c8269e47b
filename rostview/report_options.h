// The Print/Save options dialog of the class browser: the options screen
// (print the report or save it to a file) and the file-name screen, two
// full-screen windows with fields of the field editor on them.
#pragma once

#include "rostview/report.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The report rows handed to the dialog and to the output: rows 0 to
// line_count - 1 are used (at most the size of the span).
using report_rows = std::span<const std::unique_ptr<report_cell>>;

// What the dialog shares with the save step.
struct print_save_fields {
    // Set: the next file-name screen starts with the name "H:". Set before
    // every options screen; the save step clears it after a successful save
    // and after a failed open, so that the name just used stays in the field.
    bool default_name_flag = true;
};
extern print_save_fields print_save;

// Prints or saves the report and returns 0. Mode 'Y' or 'y' prints at once
// (the class report) and leaves the cleared screen to the caller; any other
// mode runs the dialog until Esc on the options screen, printing or saving
// as often as asked, and leaves the screen cleared. The help files are
// shown on F1 on the options and on the file-name screen.
int report_options(report_rows rows, int line_count, const report_column& layout,
                   std::string_view print_help_file, std::string_view save_help_file, char mode);

// One screen of the dialog on the window already drawn: screen 1 the
// options screen (choice ring, starting with "Print the Report"), screen 2
// the file-name screen. Returns 1 with the key that ended the screen (Esc
// or F10) in last_key; screen 1 sets choice to 'p' (print) or 's' (save).
// Screen 2 leaves the choice, starts with "H:" while default_name_flag is
// set and with file_name (the name just used) otherwise, and puts the edited
// name into file_name.
int print_save_dialog(uint16_t& last_key, int screen, std::string& file_name, char& choice,
                      std::string_view print_help_file, std::string_view save_help_file);
