/*
 * Draws input fields, sorts typed characters into allowed and refused ones, reads keys and shows
 * the F1 help box. The shared `form` supplies the indicator characters, the cursor shapes and the
 * markup lead-in, so its settings must be in place before these functions run. Help runs as one
 * sequence: field_help loads or picks a text, shows it through the message box, then waits in
 * wait_key_in, which reads with field_read_key and tests with field_key_in.
 */
#include "lib/field/field.h"

#include "lib/field/form_state.h"
#include "lib/msgbox/msgbox.h"
#include "lib/runtime/fatal.h"
#include "lib/screen/screen.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

form_fields form;

void field_beep() {
    (void)snd_tone(300, 4);
}

namespace {

constexpr unsigned help_capacity = 2000;
constexpr uint8_t refused_mark = 0xFF;

// Where the refused part of the allowed string begins (its FFh byte), or
// the end of the string.
const char* refused_part(const char* allowed) {
    const char* mark = std::strchr(allowed, static_cast<char>(refused_mark));
    return mark != nullptr ? mark : allowed + std::strlen(allowed);
}

void set_shape(uint16_t shape) {
    vid_set_cursor_shape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape & 0xFF));
}

void draw_one(const input_field& f) {
    vid_set_cursor(f.row, f.column);
    for (int j = 1; j <= f.width; ++j) {
        vid_put_char(field_shown_char(f, j));
    }
    vid_set_cursor(f.row, f.column - 1);
    vid_replace_char(static_cast<uint8_t>(form.left_bracket));
    vid_set_cursor(f.row, f.column + f.width);
    // The indicator depends on the capacity, not on the text typed so far: a field with width 10
    // and max_length 30 shows right_more even when empty.
    vid_replace_char(
        static_cast<uint8_t>(f.width < f.max_length ? form.right_more : form.right_bracket));
}

} // namespace

bool field_key_in(const char* keys, int code) {
    // Zero has to be turned away here, because strchr would find it at the terminator of every
    // string.
    if (keys == nullptr || code <= 0 || code > 255) {
        return false;
    }
    return std::strchr(keys, code) != nullptr;
}

bool field_allows(const input_field& field, int c) {
    if (field.allowed == nullptr || c <= 0 || c > 255 || c == refused_mark) {
        return false;
    }
    const char* end = refused_part(field.allowed);
    return std::find(field.allowed, end, static_cast<char>(c)) != end;
}

bool field_refuses(const input_field& field, int c) {
    if (field.allowed == nullptr || c <= 0 || c > 255) {
        return false;
    }
    const char* mark = refused_part(field.allowed);
    // With the allowed string "AB", FFh, "xy", the characters x, y and FFh itself are refused;
    // without the mark byte nothing is.
    return *mark != '\0' && (c == refused_mark || field_key_in(mark + 1, c));
}

bool is_choice(const input_field& field) {
    return field.next_choice != nullptr;
}

uint8_t field_shown_char(const input_field& field, int position) {
    if (field.text == nullptr || position < 1 || position > field.max_length) {
        return ' ';
    }
    // Looking from the first byte keeps the read from going past the terminator: for the text
    // "AB", position 3 meets the zero and gives a blank.
    for (int j = 0; j < position; ++j) {
        if (field.text[j] == '\0') {
            return ' ';
        }
    }
    return static_cast<uint8_t>(field.text[position - 1]);
}

void field_draw(const input_field& field) {
    // Shape and position are read before hiding and drawing change them.
    const uint16_t shape = vid_get_cursor_shape();
    const uint16_t cursor = vid_get_cursor();
    vid_hide_cursor();
    // A show_with chain that runs in a circle still ends.
    const input_field* f = &field;
    for (int drawn = 0; f != nullptr && drawn < form_max_fields; ++drawn, f = f->show_with) {
        draw_one(*f);
    }
    vid_set_cursor(cursor >> 8, cursor & 0xFF);
    set_shape(shape);
}

int field_read_key(bool& extended) {
    const uint16_t key = kbd_wait();
    // An extended key carries its scan code in the high byte: 3B00h sets the flag and returns 3Bh.
    extended = key > 256;
    return extended ? key >> 8 : key & 0xFF;
}

int wait_key_in(const char* keys) {
    for (;;) {
        bool extended = false;
        const int code = field_read_key(extended);
        if (field_key_in(keys, code)) {
            return code;
        }
        field_beep();
    }
}

void set_cursor_mode(uint16_t mode) {
    switch (mode) {
    case 'I': set_shape(form.insert_shape); break;
    case 'R': set_shape(form.overwrite_shape); break;
    case 'O': set_shape(0x2F00); break;
    default: set_shape(mode); break;
    }
}

void field_help(const char* help_file, const char* fallback, std::span<uint8_t> save_area) {
    if (save_area.empty()) {
        field_beep();
        return;
    }
    const uint16_t shape = vid_get_cursor_shape();
    vid_hide_cursor();
    std::unique_ptr<char[]> buffer = lib_try_alloc<char>(help_capacity);
    if (!buffer) {
        field_beep();
    } else {
        // Zero bytes loaded, or no file name, selects the fallback text in the error style.
        const unsigned bytes =
            help_file != nullptr ? load_text_file(help_file, buffer.get(), help_capacity) : 0;
        if (bytes > 0) {
            msg_show(std::string_view(buffer.get(), bytes), static_cast<uint16_t>(bytes),
                     form.lead_in, 'H', save_area);
        } else {
            const std::string_view text = fallback != nullptr ? fallback : "";
            msg_show(text, static_cast<uint16_t>(text.size()), form.lead_in, 'E', save_area);
        }
        wait_key_in("\x1B");
        msg_close();
    }
    set_shape(shape);
}
