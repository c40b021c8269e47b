// The field editor: a form of single-line input fields placed anywhere on
// the text screen. A text field shows a window of its text between two
// indicator cells, scrolls horizontally, edits in overwrite or insert mode
// and refuses characters outside its allowed set; a choice field is a ring of
// fixed alternatives turned with Left and Right. F1 shows a help text.
//
// Drawing goes through the cursor writer of lib/screen/screen.h (vid_*); help and
// error boxes through the message box. Rows and columns are 1-based.
#pragma once

#include <cstdint>
#include <span>

// One field, or one alternative of a choice field, made by the caller.
struct input_field {
    input_field* prev_field = nullptr;  // previous field of the chain; Shift-Tab, Up
    input_field* prev_choice = nullptr; // choice field: the alternative before
    int16_t row = 0;                    // screen row of the first cell
    int16_t column = 0;                 // screen column of the first cell
    int16_t width = 0;                  // cells shown
    int16_t max_length = 0;             // capacity of the text in characters
    // max_length + 1 bytes, zero-terminated, edited in place.
    char* text = nullptr;
    // Characters that may be typed; after an optional byte FFh, characters
    // that are refused with a beep and never end the field.
    const char* allowed = nullptr;
    const char* help_file = nullptr;    // text file shown on F1
    input_field* show_with = nullptr;   // drawn together with this one
    input_field* next_choice = nullptr; // set: this is a choice field
    input_field* next_field = nullptr;  // next field of the chain; Tab, Enter, Down
};

// Edit state of one field while a form runs: the text position under the
// cursor (1-based) and the text length.
struct field_state {
    int16_t position = 0;
    int16_t length = 0;
};

// A form holds at most this many fields; further fields of the chain are
// neither drawn nor reachable.
inline constexpr int form_max_fields = 10;

// Runs the form whose chain starts at `first` until a key in exit_chars (a
// character) or exit_scans (the scan code of an extended key) ends it, and
// returns that key as a key value (character code, or scan code x 256).
// field_number (1-based) names the field to start in (too large: 1) and on
// return the field where the form ended; `first` then holds the record first
// in the chain, which for a choice field at the head is the alternative
// chosen. The four indicator characters are shown left and right of each
// field; lead_in, help_fallback and save_area serve F1 (field_help). The
// cursor shape is put back; the current attribute is left at the normal
// attribute of the field edited last.
uint16_t form_edit(input_field*& first, int& field_number, const char* exit_chars,
                   const char* exit_scans, char left_bracket, char right_bracket, char left_more,
                   char right_more, char lead_in, const char* help_fallback,
                   std::span<uint8_t> save_area);

// F1: the help file in a help box, or the fallback text in an error box when
// the file is missing, empty or unreadable, with the markup lead-in of the
// running form; the box stays until Esc. Without a save area (empty), or
// without memory for the text: only the beep. The cursor
// shape is put back.
void field_help(const char* help_file, const char* fallback, std::span<uint8_t> save_area);

// Waits for a key whose code (the character, or the scan code of an extended
// key) is in keys, beeping at every other key; returns that code.
int wait_key_in(const char* keys);

// kbd_wait: an extended key sets the flag and gives its scan code, any other
// key clears it and gives its character.
int field_read_key(bool& extended);

// 'I' the insert cursor, 'R' the overwrite cursor, 'O' hidden; any other
// value is a cursor shape (start line x 256 + end line) set unchanged.
void set_cursor_mode(uint16_t mode);
