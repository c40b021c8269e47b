// The state of the form being run by form_edit, shared by the field
// editor's files (form.cpp, field.cpp, edit.cpp). Settings given to
// form_edit live here for the call.
#pragma once

#include "lib/internal.h"

#include "lib/field/field.h"
#include "platform/machine/keys.h"

#include <cstdint>
#include <span>

struct form_fields {
    char left_bracket = '[';
    char right_bracket = ']';
    char left_more = '\x11';
    char right_more = '\x10';
    char lead_in = '$';
    const char* help_fallback = nullptr;
    std::span<uint8_t> save_area;
    const char* exit_chars = nullptr;
    const char* exit_scans = nullptr;
    bool insert = false;
    uint8_t edit_attr = 0x0F;
    uint16_t overwrite_shape = 0x0607;
    uint16_t insert_shape = 0x0407;
    input_field* first = nullptr;
    input_field* last = nullptr;
    int count = 0;
    field_state states[form_max_fields];
    // A click in another field of the form: its number, and the cell
    // (1-based) where the cursor goes when it is entered; 0: none.
    int click_number = 0;
    int click_cell = 0;
};

extern form_fields form;

// The error beep for a key or click the field editor refuses.
void field_beep();

// The field editor compares the character of an ordinary key and the scan
// code of an extended key.
inline constexpr int field_key_backspace = key_char(key_backspace);
inline constexpr int field_key_tab = key_char(key_tab);
inline constexpr int field_key_enter = key_char(key_enter);
inline constexpr int field_key_esc = key_char(key_esc);
inline constexpr int field_scan_shift_tab = key_scan(key_shift_tab);
inline constexpr int field_scan_f1 = key_scan(key_f1);
inline constexpr int field_scan_home = key_scan(key_home);
inline constexpr int field_scan_up = key_scan(key_up);
inline constexpr int field_scan_left = key_scan(key_left);
inline constexpr int field_scan_right = key_scan(key_right);
inline constexpr int field_scan_end = key_scan(key_end);
inline constexpr int field_scan_down = key_scan(key_down);
inline constexpr int field_scan_ins = key_scan(key_ins);
inline constexpr int field_scan_del = key_scan(key_del);

// Whether code (1 to 255) is in the NUL-terminated key string; a null string
// is empty and 0 is in none.
bool field_key_in(const char* keys, int code);

// The allowed-characters string: members before the byte FFh, refused ones
// after it.
bool field_allows(const input_field& field, int c);
bool field_refuses(const input_field& field, int c);

bool is_choice(const input_field& field);

// The character shown at text position `position` (1-based) of the field:
// the text up to its first zero byte and within max_length, blanks after.
uint8_t field_shown_char(const input_field& field, int position);

// Draws the field from position 1 with its indicator cells, then the fields
// of its show_with chain; the cursor is hidden meanwhile and ends where it
// was with its shape.
void field_draw(const input_field& field);

// The field at 1-based number in the form's chain.
input_field* form_field_at(int number);

// The number of the form's field whose cells hold (row, column), with the
// cell (1-based) in `cell`; 0 when the click is in no field.
int form_field_number_at(int row, int column, int& cell);

// Edits the form's current field (its state slot is `state`) until a key
// ends it, and returns that key (character, or scan code x 256). A choice
// field may be replaced in the chain by another alternative; `field` then
// names it. normal_attr is the attribute the field is drawn in afterwards.
uint16_t field_edit(input_field*& field, field_state& state, uint8_t normal_attr);
