/*
 * Lets the user print a report or save it, in a loop over two full-screen forms. report_options
 * draws a window, print_save_dialog runs the fields on it and hands back the key and the choice,
 * and the rows then go to report_print, or through save_report_until_esc to report_save. The
 * fields, text buffers and help name are shared by all calls, so one dialog can run at a time.
 * print_save.default_name_flag carries the outcome of one save to the next file-name form.
 */
#include "rostview/report_options.h"

#include "lib/field/field.h"
#include "lib/screen/screen.h"
#include "lib/window/window.h"
#include "rostview/report_output.h"
#include "rostview/workarea.h"

#include <algorithm>
#include <array>

print_save_fields print_save;

namespace {

// The choice is recognised by comparing the field's text with these two constants, so they must
// equal print_text and save_text blank for blank.
constexpr std::string_view print_choice_text = " Print the Report ";
constexpr std::string_view save_choice_text = "  Save to a File  ";
constexpr std::string_view default_name = "H:";

constexpr int first_allowed = 0x21;
constexpr int last_allowed = 0x7F;

// Every printable character but the blank, so a blank typed into the file
// name beeps.
constexpr auto allowed_chars = [] {
    // 0x7F - 0x21 + 2 gives 96 elements: 95 characters and a last one left at zero, which ends the
    // list for a reader that gets only data().
    std::array<char, last_allowed - first_allowed + 2> chars{};
    for (int c = first_allowed; c <= last_allowed; ++c)
        chars[static_cast<std::size_t>(c - first_allowed)] = static_cast<char>(c);
    return chars;
}();

constexpr auto dialog_key_line = key_line_of(print_save_keys);
constexpr key_set dialog_exit_chars = leave_chars_of(print_save_keys);
constexpr key_set dialog_exit_scans = leave_scans_of(print_save_keys);
constexpr key_set esc_only = char_set({key_esc});

// The help file of the screen shown; also the fallback text, so that a
// missing file shows its own name in the error box.
std::array<char, 80> help_buffer{};

char print_text[] = " Print the Report ";
char save_text[] = "  Save to a File  ";
// "H:" and 36 blanks until the first file-name screen replaces it.
char file_name_text[39] = "H:                                    ";

// Each entry points to the other in both directions, so moving either way from one choice reaches
// the other. Both take the same 18 places at row 13, column 30.
input_field choice_ring[2] = {
    {.prev_choice = &choice_ring[1],
     .row = 13,
     .column = 30,
     .width = 18,
     .max_length = 18,
     .text = print_text,
     .allowed = allowed_chars.data(),
     .help_file = help_buffer.data(),
     .next_choice = &choice_ring[1]},
    {.prev_choice = &choice_ring[0],
     .row = 13,
     .column = 30,
     .width = 18,
     .max_length = 18,
     .text = save_text,
     .allowed = allowed_chars.data(),
     .help_file = help_buffer.data(),
     .next_choice = &choice_ring[0]},
};

// Width and maximum length are 38, one less than the size of file_name_text, which keeps a place
// for the final NUL.
input_field file_name_field{.row = 9,
                            .column = 30,
                            .width = 38,
                            .max_length = 38,
                            .text = file_name_text,
                            .allowed = allowed_chars.data(),
                            .help_file = help_buffer.data()};

// The fields carry the dialog's help; the windows are only drawn, so F1 never
// reaches a window's help record.
ListRecord form_list{.number = 1,
                     .item_count = 1,
                     .title = "",
                     .home_text = "",
                     .pgup_text = "",
                     .end_text = "",
                     .pgdn_text = "",
                     .current_item = 1,
                     .top_item = 1,
                     .leave_chars = esc_only.c_str(),
                     .leave_scans = ""};

WindowRecord print_save_window{
    .left = 1,
    .top = 1,
    .right = 80,
    .bottom = 25,
    .title = "Print/Save Options",
    .subtitle = "",
    .key_line = dialog_key_line.c_str(),
    .frame_attr = 0x17,
    .empty_attr = 0x17,
    .item_attr = 0x17,
    .highlight_attr = 0x07,
    .mark1_attr = 0x20,
    .mark2_attr = 0x40,
    .list_count = 1,
    .current_list = 0,
    .first_list = &form_list,
};

WindowRecord save_to_file_window{
    .left = 1,
    .top = 1,
    .right = 80,
    .bottom = 25,
    .title = "Save to a File",
    .subtitle = "",
    .key_line = dialog_key_line.c_str(),
    .frame_attr = 0x17,
    .empty_attr = 0x17,
    .item_attr = 0x17,
    .highlight_attr = 0x07,
    .mark1_attr = 0x20,
    .mark2_attr = 0x40,
    .list_count = 1,
    .current_list = 0,
    .first_list = &form_list,
};

// A name over 79 characters is cut, so the terminator stays inside the buffer.
void set_help(std::string_view file) {
    const std::size_t n = std::min(file.size(), help_buffer.size() - 1);
    std::copy_n(file.begin(), n, help_buffer.begin());
    help_buffer[n] = '\0';
}

// Cuts the name at 38 characters. The terminator follows its last character, so the rest of a
// longer earlier name is not read.
void set_file_name(std::string_view name) {
    const std::size_t n = std::min(name.size(), sizeof file_name_text - 1);
    std::copy_n(name.begin(), n, file_name_text);
    file_name_text[n] = '\0';
}

void put_at(int row, int column, std::string_view text) {
    vid_set_cursor(row, column);
    vid_put_string(text);
}

// The caller's pointer goes in by reference, and print_save_dialog afterwards reads the choice
// from the field it points to; the field number is dropped.
uint16_t edit_form(input_field*& first) {
    int field_number = 1;
    return form_edit(first, field_number, dialog_exit_chars.c_str(), dialog_exit_scans.c_str(), '[',
                     ']', '\x11', '\x10', '$', help_buffer.data(), browser_memory.work_area);
}

// Whether `key` is one that leaves the dialog.
bool leaves_dialog(uint16_t key) {
    return action_of(print_save_keys, static_cast<int16_t>(key)) == print_save_action::leave;
}

} // namespace

// Saves before it asks: the name passed in is used first, and each F10 on the form brings the loop
// round to save under the edited name.
void save_report_until_esc(std::string& file_name, report_rows rows, const report_column& layout,
                           int line_count, std::string_view print_help_file,
                           std::string_view save_help_file) {
    for (;;) {
        const save_outcome outcome = report_save(file_name, rows, layout, line_count);
        // Must be set before the dialog call, which reads it to pick the starting name.
        print_save.default_name_flag = outcome == save_outcome::write_failed;
        uint16_t key = 0;
        char choice = 's';
        print_save_dialog(key, 2, file_name, choice, print_help_file, save_help_file);
        if (leaves_dialog(key)) return;
    }
}

int print_save_dialog(uint16_t& last_key, int screen, std::string& file_name, char& choice,
                      std::string_view print_help_file, std::string_view save_help_file) {
    input_field* first = nullptr;
    if (screen == 1) {
        put_at(6, 12, "\xFE  Use the left and right arrow keys to switch between");
        put_at(7, 12, "   'Print the Report' and 'Save to a File'.");
        put_at(9, 12, "\xFE  After making a selection, press [F10] to continue.");
        set_help(print_help_file);
        first = &choice_ring[0];
        last_key = edit_form(first);
    } else {
        set_file_name(print_save.default_name_flag ? default_name : std::string_view(file_name));
        put_at(9, 18, "File Name..");
        set_help(save_help_file);
        first = &file_name_field;
        last_key = edit_form(first);
        // Taken over whichever key ended the form, so file_name holds the edited text after Esc
        // too.
        file_name = file_name_text;
    }
    vid_set_cursor(12, 12);
    // Compares contents, not pointers, as one side is a string_view. On screen 2 `first` is the
    // name field, which does not accept the blanks both labels contain, so choice keeps the
    // caller's value.
    if (first->text == print_choice_text)
        choice = 'p';
    else if (first->text == save_choice_text)
        choice = 's';
    return 1;
}

int report_options(report_rows rows, int line_count, const report_column& layout,
                   std::string_view print_help_file, std::string_view save_help_file, char mode) {
    vid_hide_cursor();
    vid_set_attr(7, 1);
    vid_clear_screen();
    if (mode == 'Y' || mode == 'y') {
        report_print(rows, layout, line_count);
        return 0;
    }
    uint16_t key = 0;
    char choice = 'p';
    std::string file_name;
    for (;;) {
        // Set again on each round, because a save in the round before may have cleared it.
        print_save.default_name_flag = true;
        win_run(print_save_window);
        print_save_dialog(key, 1, file_name, choice, print_help_file, save_help_file);
        if (leaves_dialog(key)) break;
        if (choice == 'p') {
            report_print(rows, layout, line_count);
            continue;
        }
        win_run(save_to_file_window);
        print_save_dialog(key, 2, file_name, choice, print_help_file, save_help_file);
        // Esc on the name form skips the save and, like Esc after a save, leads back to the
        // options form; only Esc there ends the loop.
        if (!leaves_dialog(key))
            save_report_until_esc(file_name, rows, layout, line_count, print_help_file,
                                  save_help_file);
    }
    vid_hide_cursor();
    vid_clear_screen();
    return 0;
}
