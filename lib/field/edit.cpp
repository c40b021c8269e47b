#include "lib/field/field.h"
#include "lib/field/form_state.h"
#include "lib/screen/keyboard.h"
#include "lib/screen/screen.h"

#include <array>

namespace {

// The field being edited: text position i under the cursor, text length n
// and the first shown position f; the cursor stands on cell p = i - f + 1.
struct edit_context {
    input_field* field;
    int i = 1;
    int n = 0;
    int f = 1;

    const input_field& fld() const { return *field; }
    int p() const { return i - f + 1; }
    int width() const { return field->width; }
    int capacity() const { return field->max_length; }
    char& at(int position) { return field->text[position - 1]; }
    int column_of(int position) const { return field->column + position - f; }
};

void cursor_to_position(const edit_context& e) {
    vid_set_cursor(e.fld().row, e.column_of(e.i));
}

void with_hidden_cursor(const edit_context& e, void (*draw)(const edit_context&, int), int from) {
    const uint16_t shape = vid_get_cursor_shape();
    vid_hide_cursor();
    draw(e, from);
    cursor_to_position(e);
    vid_set_cursor_shape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape & 0xFF));
}

// Writes the shown positions from `from` to the last shown one.
void redraw_from(const edit_context& e, int from) {
    with_hidden_cursor(
        e,
        [](const edit_context& c, int k) {
            const int last = c.f + c.width() - 1;
            if (k > last) {
                return;
            }
            vid_set_cursor(c.fld().row, c.column_of(k));
            for (int j = k; j <= last; ++j) {
                vid_put_char(field_shown_char(c.fld(), j));
            }
        },
        from);
}

void redraw_view(const edit_context& e) {
    redraw_from(e, e.f);
}

// The indicator cells follow the view: left-more while the view does not
// start at 1, right bracket once it reaches the capacity.
void show_indicators(const edit_context& e) {
    with_hidden_cursor(
        e,
        [](const edit_context& c, int) {
            const input_field& f = c.fld();
            vid_set_cursor(f.row, f.column - 1);
            vid_replace_char(static_cast<uint8_t>(c.f > 1 ? form.left_more : form.left_bracket));
            vid_set_cursor(f.row, f.column + f.width);
            const bool end_in_view = c.f + f.width - 1 >= f.max_length;
            vid_replace_char(
                static_cast<uint8_t>(end_in_view ? form.right_bracket : form.right_more));
        },
        0);
}

void scroll_view(edit_context& e, int first_shown) {
    e.f = first_shown < 1 ? 1 : first_shown;
    redraw_view(e);
    show_indicators(e);
}

void key_home(edit_context& e) {
    if (e.i == 1) {
        return;
    }
    e.i = 1;
    scroll_view(e, 1);
    cursor_to_position(e);
}

void key_end(edit_context& e) {
    if (e.p() > e.width()) {
        return;
    }
    const bool in_view = e.n - e.i < e.width() - e.p();
    e.i = e.n + 1;
    if (!in_view) {
        // The view ends at n + 1, or at the capacity when the text fills it
        // (the cursor then stands on the cell right of the field).
        scroll_view(e, e.n < e.capacity() ? e.n - e.width() + 2 : e.capacity() - e.width() + 1);
    }
    cursor_to_position(e);
}

void key_left(edit_context& e) {
    if (e.i == 1) {
        return;
    }
    if (e.p() == 1) {
        --e.i;
        scroll_view(e, e.f - 1);
    } else {
        --e.i;
    }
    cursor_to_position(e);
}

// The cursor moves one position right: one cell, onto the cell right of the
// field at the capacity, or the view scrolls. Text and length unchanged.
void move_right(edit_context& e) {
    if (e.p() == e.width() && e.i != e.capacity()) {
        ++e.i;
        scroll_view(e, e.f + 1);
    } else {
        ++e.i;
    }
    cursor_to_position(e);
}

void key_right(edit_context& e) {
    const bool blank_allowed = field_allows(e.fld(), ' ');
    const bool at_end = e.i > e.n && (e.i > e.capacity() || e.at(e.i) == '\0');
    if (at_end && !blank_allowed) {
        field_beep();
        return;
    }
    if (e.p() > e.width() || e.i > e.capacity()) {
        return;
    }
    const int was = e.i;
    move_right(e);
    if (blank_allowed && was > e.n && e.n < e.capacity()) {
        e.at(was) = ' ';
        ++e.n;
    }
}

void key_del(edit_context& e) {
    if (e.i > e.n) {
        return;
    }
    for (int j = e.i; j < e.capacity(); ++j) {
        e.at(j) = e.at(j + 1);
    }
    e.at(e.capacity()) = '\0';
    --e.n;
    redraw_from(e, e.i);
}

void key_backspace(edit_context& e) {
    if (e.i == 1) {
        field_beep();
        return;
    }
    for (int j = e.i - 1; j < e.capacity(); ++j) {
        e.at(j) = e.at(j + 1);
    }
    e.at(e.capacity()) = '\0';
    --e.n;
    if (e.p() > 1) {
        --e.i;
        redraw_from(e, e.i);
    } else {
        // The view moves left together with the text: the cells stay as they are.
        --e.i;
        --e.f;
        show_indicators(e);
    }
    cursor_to_position(e);
}

void key_type(edit_context& e, char c) {
    // Typing on the cell right of the field, or past the capacity, does nothing.
    if (e.p() > e.width() || e.i > e.capacity()) {
        return;
    }
    if (form.insert) {
        for (int j = e.capacity(); j > e.i; --j) {
            e.at(j) = e.at(j - 1);
        }
    }
    const int typed_at = e.i;
    e.at(typed_at) = c;
    cursor_to_position(e);
    vid_put_char(static_cast<uint8_t>(c));
    if (e.p() < e.width()) {
        ++e.i;
        if (form.insert) {
            redraw_from(e, e.i);
        }
        cursor_to_position(e);
    } else {
        move_right(e);
    }
    if (form.insert) {
        e.n = e.n < e.capacity() ? e.n + 1 : e.capacity();
    } else if (typed_at > e.n) {
        e.n = typed_at;
    }
}

void key_ins(edit_context&) {
    form.insert = !form.insert;
    set_cursor_mode(form.insert ? 'I' : 'R');
}

void key_help(edit_context& e) {
    field_help(e.fld().help_file, form.help_fallback, form.save_area);
}

// A choice field: the alternative takes the current record's place in the
// form's chain and is drawn in the edit attribute.
void link_in(edit_context& e, input_field* alternative) {
    input_field* current = e.field;
    if (alternative == nullptr) {
        field_beep();
        return;
    }
    if (alternative != current) {
        alternative->prev_field = current->prev_field;
        alternative->next_field = current->next_field;
        if (current->prev_field != nullptr) {
            current->prev_field->next_field = alternative;
        }
        if (current->next_field != nullptr) {
            current->next_field->prev_field = alternative;
        }
        if (form.first == current) {
            form.first = alternative;
        }
        if (form.last == current) {
            form.last = alternative;
        }
        e.field = alternative;
    }
    field_draw(*alternative);
}

void choice_prev(edit_context& e) {
    link_in(e, e.field->prev_choice);
}
void choice_next(edit_context& e) {
    link_in(e, e.field->next_choice);
}
void refuse(edit_context&) {
    field_beep();
}

// The key table of a field: the key (a character, or an extended key's scan
// code) and its action in a text field and in a choice field. Characters in
// the allowed set and keys not in the table are handled by field_edit.
struct field_key {
    bool extended;
    int code;
    void (*text)(edit_context&);
    void (*choice)(edit_context&);
};

constexpr std::array<field_key, 8> field_keys{{
    {false, field_key_backspace, key_backspace, refuse},
    {true, field_scan_left, key_left, choice_prev},
    {true, field_scan_right, key_right, choice_next},
    {true, field_scan_home, key_home, refuse},
    {true, field_scan_end, key_end, refuse},
    {true, field_scan_ins, key_ins, refuse},
    {true, field_scan_del, key_del, refuse},
    {true, field_scan_f1, key_help, key_help},
}};

bool ends_field(const input_field& f, bool extended, int code) {
    if (extended) {
        return field_key_in(form.exit_scans, code) || code == field_scan_shift_tab ||
               code == field_scan_up || code == field_scan_down;
    }
    if (field_refuses(f, code)) {
        return false;
    }
    return field_key_in(form.exit_chars, code) || code == field_key_tab || code == field_key_enter;
}

void handle_key(edit_context& e, bool extended, int code) {
    const bool choice = is_choice(e.fld());
    if (!extended && field_allows(e.fld(), code)) {
        if (choice) {
            field_beep();
        } else {
            key_type(e, static_cast<char>(code));
        }
        return;
    }
    for (const field_key& k : field_keys) {
        if (k.extended == extended && k.code == code) {
            (choice ? k.choice : k.text)(e);
            return;
        }
    }
    field_beep();
}

// A click on a cell of the field being edited: the cursor goes there, or
// just after the text when the cell lies beyond it.
void click_in_field(edit_context& e, int cell) {
    if (is_choice(e.fld())) {
        return;
    }
    const int target = e.f + cell - 1;
    e.i = target <= e.n + 1 ? target : e.n + 1;
    cursor_to_position(e);
}

// The next key as field_read_key gives it; a click in a field of the form
// is handled here: in this field the cursor moves, a click in another
// field ends this one (the result is then 0, with form.click_number set).
int read_key_or_click(edit_context& e, bool& extended) {
    for (;;) {
        mouse_event mouse;
        const uint16_t key = kbd_wait_input(mouse, false);
        if (key != 0) {
            extended = key > 256;
            return extended ? key >> 8 : key & 0xFF;
        }
        int cell = 0;
        const int number = mouse.action == mouse_action::press
                               ? form_field_number_at(mouse.row, mouse.column, cell)
                               : 0;
        if (number == 0) {
            continue;
        }
        if (form_field_at(number) == e.field) {
            click_in_field(e, cell);
            continue;
        }
        form.click_number = number;
        form.click_cell = cell;
        extended = false;
        return 0;
    }
}

} // namespace

uint16_t field_edit(input_field*& field, field_state& state, uint8_t normal_attr) {
    edit_context e{field, 1, state.length, 1};
    if (is_choice(*field)) {
        vid_hide_cursor();
    }
    if (form.click_cell != 0) {
        click_in_field(e, form.click_cell);
        form.click_cell = 0;
    }
    bool extended = false;
    int code = 0;
    for (;;) {
        code = read_key_or_click(e, extended);
        if (form.click_number != 0) {
            break;
        }
        // Keys with a scan code of 80h and above (some Alt and Ctrl
        // combinations) are no field keys: refused, never ending the field.
        if (extended && code >= 0x80) {
            field_beep();
            continue;
        }
        if (ends_field(*e.field, extended, code)) {
            break;
        }
        handle_key(e, extended, code);
    }
    field = e.field;
    state.position = static_cast<int16_t>(e.i);
    state.length = static_cast<int16_t>(e.n);
    vid_set_cursor(field->row, field->column);
    screen_state.attribute = normal_attr;
    field_draw(*field);
    if (is_choice(*field)) {
        set_cursor_mode(form.insert ? 'I' : 'R');
    }
    return static_cast<uint16_t>(extended ? code << 8 : code);
}
