// The Print/Save options dialog of the class browser: the options screen
// (print the report or save it to a file) and the file-name screen, two
// full-screen windows with fields of the field editor on them.
#pragma once

#include "lib/window/key_line.h"
#include "rostview/report.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// What a key of the dialog's two screens does: F1 is the field editor's
// help; F10 goes on with the choice or the name, Esc leaves the screen.
enum class print_save_action { help, go_on, leave };

// The keys of both screens of the dialog: their key line and the keys that
// end the field editor come from this table.
inline constexpr key_table<print_save_action, 3> print_save_keys{{
    {"[F1]=Help", key_f1, print_save_action::help},
    {"[F10]=Continue", key_f10, print_save_action::go_on},
    {"[Esc]=Exit", key_esc, print_save_action::leave},
}};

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

// Saves the rows to the named file (report_save), then shows the file-name
// screen again: after a save or a failed open it keeps the name just used,
// after a failed write it starts from "H:". Saves under each name given with
// F10 there, until Esc; file_name holds the name last edited.
void save_report_until_esc(std::string& file_name, report_rows rows, const report_column& layout,
                           int line_count, std::string_view print_help_file,
                           std::string_view save_help_file);

// One screen of the dialog on the window already drawn: screen 1 the
// options screen (choice ring, starting with "Print the Report"), screen 2
// the file-name screen. Returns 1 with the key that ended the screen (Esc
// or F10) in last_key; screen 1 sets choice to 'p' (print) or 's' (save).
// Screen 2 leaves the choice, starts with "H:" while default_name_flag is
// set and with file_name (the name just used) otherwise, and puts the edited
// name into file_name.
int print_save_dialog(uint16_t& last_key, int screen, std::string& file_name, char& choice,
                      std::string_view print_help_file, std::string_view save_help_file);
