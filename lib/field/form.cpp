/*
 * Runs a form, a chain of input fields edited one at a time until an exit key comes. form_edit
 * copies its arguments into the shared form settings, prepares and draws the chain, then hands the
 * current field to field_edit again and again, turning the key that ended each edit into the next
 * field number. Field numbers are 1-based positions in the chain, and states[number - 1] carries a
 * field's state from one visit to the next.
 */
#include "lib/field/field.h"
#include "lib/field/form_state.h"
#include "lib/screen/screen.h"

#include <cstring>

namespace {

void pick_colours() {
    const bool monochrome = vid_get_mode() == 7;
    form.edit_attr = monochrome ? 0x70 : 0x0F;
    form.overwrite_shape = monochrome ? 0x0B0C : 0x0607;
    form.insert_shape = monochrome ? 0x060C : 0x0407;
}

// Zero bytes from the end of the text up to and including position
// max_length + 1; a text longer than the capacity is cut there.
void prepare_text(input_field& f) {
    if (f.text == nullptr || f.max_length < 0) {
        return;
    }
    const size_t length = strnlen(f.text, static_cast<size_t>(f.max_length));
    std::memset(f.text + length, 0, static_cast<size_t>(f.max_length) - length + 1);
}

void prepare_fields(input_field* first) {
    form.first = first;
    form.last = nullptr;
    form.count = 0;
    // Fields past form_max_fields are left out; form.last then marks the end of the form even
    // though the chain goes on. The text is zeroed first because the drawing and the strlen below
    // depend on where it ends.
    for (input_field* f = first; f != nullptr && form.count < form_max_fields; f = f->next_field) {
        prepare_text(*f);
        field_draw(*f);
        form.states[form.count] = {
            0, static_cast<int16_t>(f->text != nullptr ? std::strlen(f->text) : 0)};
        form.last = f;
        ++form.count;
    }
}

bool is_exit_key(uint16_t key) {
    // A key without a character arrives as its scan code x 256: F1 is 0x3B00 and is looked up as
    // 0x3B in exit_scans.
    if (key >= 0x100) {
        return field_key_in(form.exit_scans, key >> 8);
    }
    return field_key_in(form.exit_chars, key);
}

bool goes_back(uint16_t key) {
    return key == field_scan_shift_tab << 8 || key == field_scan_up << 8;
}

bool goes_on(uint16_t key) {
    return key == field_key_tab || key == field_key_enter || key == field_scan_down << 8;
}

} // namespace

input_field* form_field_at(int number) {
    input_field* f = form.first;
    // A number below 1 gives the first field, one past the end gives form.last, and an empty form
    // gives null.
    for (int k = 1; k < number && f != nullptr && f != form.last; ++k) {
        f = f->next_field;
    }
    return f;
}

int form_field_number_at(int row, int column, int& cell) {
    int number = 1;
    for (input_field* f = form.first; f != nullptr && number <= form.count;
         f = f->next_field, ++number) {
        // A field at column 10 with width 5 covers columns 10 to 14, so column 12 is cell 3.
        // Without a match, cell keeps its old value.
        if (f->row == row && column >= f->column && column < f->column + f->width) {
            cell = column - f->column + 1;
            return number;
        }
    }
    return 0;
}

uint16_t form_edit(input_field*& first, int& field_number, const char* exit_chars,
                   const char* exit_scans, char left_bracket, char right_bracket, char left_more,
                   char right_more, char lead_in, const char* help_fallback,
                   std::span<uint8_t> save_area) {
    form.left_bracket = left_bracket;
    form.right_bracket = right_bracket;
    form.left_more = left_more;
    form.right_more = right_more;
    form.lead_in = lead_in;
    form.help_fallback = help_fallback;
    form.save_area = save_area;
    form.exit_chars = exit_chars;
    form.exit_scans = exit_scans;
    // Read before the cursor is touched, so that both ways out can put the shape back.
    const uint16_t saved_shape = vid_get_cursor_shape();
    pick_colours();
    set_cursor_mode('R');
    form.insert = false;
    form.click_number = 0;
    form.click_cell = 0;

    prepare_fields(first);
    if (form.count == 0) {
        vid_set_cursor_shape(static_cast<uint8_t>(saved_shape >> 8),
                             static_cast<uint8_t>(saved_shape & 0xFF));
        return 0;
    }
    int number = field_number >= 1 && field_number <= form.count ? field_number : 1;
    uint16_t key = 0;
    for (;;) {
        input_field* current = form_field_at(number);
        vid_set_cursor(current->row, current->column);
        // Must be read before field_draw paints the field in edit_attr; field_edit needs it to
        // leave the field in its normal attribute.
        const uint8_t normal_attr = vid_read_attr();
        screen_state.attribute = form.edit_attr;
        field_draw(*current);
        key = field_edit(current, form.states[number - 1], normal_attr);
        // Tested before any movement, so Tab or Enter listed in exit_chars leaves the form instead
        // of changing the field.
        if (is_exit_key(key)) {
            break;
        }
        if (form.click_number != 0) {
            number = form.click_number;
            form.click_number = 0;
        } else if (goes_back(key)) {
            // Movement wraps: with 3 fields, going back from 1 gives 3 and going on from 3 gives
            // 1. Any other key that ended the edit keeps the number, and the same field is entered
            // again.
            number = number > 1 ? number - 1 : form.count;
        } else if (goes_on(key)) {
            number = number < form.count ? number + 1 : 1;
        }
    }
    vid_set_cursor_shape(static_cast<uint8_t>(saved_shape >> 8),
                         static_cast<uint8_t>(saved_shape & 0xFF));
    // A choice field may have been replaced in the chain, the first one included, so the caller
    // gets the head back.
    first = form.first;
    field_number = number;
    return key;
}
