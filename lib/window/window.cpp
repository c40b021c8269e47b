#include "lib/window/window.h"

#include "lib/runtime/fatal.h"
#include "lib/screen/frame_glyphs.h"
#include "lib/screen/mouse.h"
#include "lib/screen/screen.h"
#include "lib/window/state.h"

#include <cstring>
#include <string_view>

engine_fields engine;

namespace {

// Stands in for a null supplier, so engine.supplier can be called without a check; entries that
// are null then stay null.
void supply_nothing(int16_t, int16_t) {}

bool is_empty(const char* text) {
    return text == nullptr || text[0] == '\0';
}

void pick_attributes(const WindowRecord& w) {
    // Mode 7 is the monochrome text mode: the record's colours are ignored there in favour of
    // fixed attributes.
    if (engine.video_mode == 7) {
        engine.frame_attr = 0x07;
        engine.empty_attr = 0x07;
        engine.item_attr = 0x07;
        engine.highlight_attr = 0x70;
        engine.mark1_attr = 0x0F;
        engine.mark2_attr = 0x09;
        return;
    }
    engine.frame_attr = w.frame_attr;
    engine.empty_attr = w.empty_attr;
    engine.item_attr = w.item_attr;
    engine.highlight_attr = w.highlight_attr;
    engine.mark1_attr = w.mark1_attr;
    engine.mark2_attr = w.mark2_attr;
}

// The last condition keeps at least one row between the top and bottom borders: top 1 needs bottom
// 3 or more.
bool corners_valid(const WindowRecord& w) {
    return w.left >= 1 && w.left <= 78 && w.right >= 1 && w.right <= 80 && w.top >= 1 &&
           w.top <= 23 && w.bottom >= 1 && w.bottom <= 25 && w.left <= w.right &&
           w.top <= w.bottom - 2;
}

// A horizontal border row: corner, (width - 2) lines, corner. The right
// corner is written without advancing and only where the window has a
// second column, so nothing lands right of the window.
void border_row(int row, int width, uint8_t left, uint8_t right) {
    scr_goto(row, 1);
    scr_put_char(left);
    for (int c = 0; c < width - 2; ++c) {
        scr_put_char(frame_horizontal);
    }
    if (width > 1) {
        scr_put_cell(right);
    }
}

void side_borders(int row, int width) {
    scr_goto(row, 1);
    scr_put_cell(frame_vertical);
    scr_goto(row, width);
    scr_put_cell(frame_vertical);
}

// A centred text row (title, subtitle) with its side borders.
void text_row(const WindowRecord& w, int row, const char* text) {
    side_borders(row, w.right - w.left + 1);
    set_attr(engine.item_attr);
    ui_centre_text(text, w.left, w.right, row);
    set_attr(engine.frame_attr);
}

bool any_marked(const WindowRecord& w) {
    int seen = 0;
    for (const ListRecord* l = w.first_list; l != nullptr && seen < w.list_count; l = l->next) {
        ++seen;
        if (l->marks == nullptr) {
            continue;
        }
        for (int i = 0; i < l->item_count; ++i) {
            if (l->marks[i] != 0) {
                return true;
            }
        }
    }
    return false;
}

// The chain position (1-based) of the list that win_list_at finds: the
// current list number, stopping at the end of the chain and at the lists
// laid out.
int chain_position(const WindowRecord& w) {
    // With two lists in the chain, a current list of 5 gives 2 and a current list of 0 gives 1.
    int position = 1;
    for (const ListRecord* l = w.first_list;
         l != nullptr && l->next != nullptr && position < w.current_list && position < w.list_count;
         l = l->next) {
        ++position;
    }
    return position;
}

void blank_key_line(const WindowRecord& w) {
    mouse_clear_key_line();
    scr_set_window(w.left, w.top, w.right, w.bottom);
    set_attr(engine.item_attr);
    scr_put_field("", w.bottom - w.top, 2, w.right - w.left);
}

// The keyboard loop of the window: the active list runs until a key ends
// it; Left and Right of a two-list window move to the other list, any other
// ending key leaves with its key value in the list's result.
void run_lists(WindowRecord& w) {
    while (w.current_list > 0) {
        ListRecord& list = *win_list_at(w);
        // Writes the limited position back, so that last_active and a later switch count from the
        // list that really runs.
        w.current_list = static_cast<int16_t>(chain_position(w));
        engine.last_active = w.current_list;
        list_run(w.help, list);
        // Looked at before the result, because a mouse move to the other list is no ending key.
        // The request is reset so that it is taken once; the pending event is left for the list
        // that runs next.
        if (engine.mouse_switch_to != 0) {
            w.current_list = static_cast<int16_t>(engine.mouse_switch_to);
            engine.mouse_switch_to = 0;
            list_clear_search();
            continue;
        }
        // A switch key that the list also names in its leave_scans ends the window instead of
        // switching. At either end of the chain the switch only beeps, and the same list runs
        // again.
        if (key_is_scan_in(engine.switch_scans, list.result) &&
            !key_is_scan_in(list.leave_scans, list.result)) {
            win_switch_list(list, w);
            continue;
        }
        // Turns a negative scan code into the key value callers expect: F3 arrives as -3Dh and is
        // stored as 3D00h. Character codes are positive and stay as they are.
        if (list.result < 0) {
            list.result = static_cast<int16_t>(static_cast<uint16_t>(-list.result) << 8);
        }
        w.current_list = 0;
        if (!is_empty(w.key_line)) {
            blank_key_line(w);
        }
    }
}

} // namespace

void ui_beep() {
    (void)snd_tone(300, 4);
    while (kbd_poll() != 0) {
    }
}

// The low byte holds the character and the high byte the scan code: 011Bh gives 27 (Esc), 4800h
// gives -48h (Up).
int list_key_code(uint16_t key) {
    if ((key & 0xFF) != 0) {
        return key & 0xFF;
    }
    return -(key >> 8);
}

int ui_read_key() {
    return list_key_code(kbd_wait_keypad());
}

int ui_read_input(mouse_event& mouse) {
    const uint16_t key = kbd_wait_input(mouse, true);
    return key == 0 ? 0 : list_key_code(key);
}

namespace {

// The part of the text ui_centre_text shows and its window column.
struct centred_text {
    std::string_view shown;
    int column = 0;
};

// Column 0 means there is nothing to show, as real text starts at column 2 or later. Example: left
// 1, right 80 and 10 characters give inner 78 and column 1 + (78 - 10 + 2) / 2 = 36, leaving 34
// blanks on each side.
centred_text centre(const char* text, int left, int right) {
    const int inner = right - left - 1;
    if (text == nullptr || inner <= 0) {
        return {};
    }
    std::string_view shown(text);
    if (static_cast<int>(shown.size()) > inner) {
        shown = shown.substr(0, static_cast<std::size_t>(inner));
    }
    const int n = static_cast<int>(shown.size());
    return {shown, 1 + (inner - n + 2) / 2};
}

} // namespace

void ui_centre_text(const char* text, int left, int right, int row) {
    const centred_text c = centre(text, left, right);
    if (c.column == 0) {
        return;
    }
    scr_goto(row, c.column);
    scr_put_string(c.shown);
}

void win_fail_corners() {
    fatal_exit(text_invalid_corners);
}

void win_draw(const WindowRecord& w) {
    // The window covers what was on the screen, a box left open included.
    mouse_box_closed();
    mouse_clear_key_line();
    pick_attributes(w);
    if (!corners_valid(w)) {
        win_fail_corners();
    }
    scr_set_window(w.left, w.top, w.right, w.bottom);
    set_attr(engine.frame_attr);
    scr_clear();
    const int width = w.right - w.left + 1;
    const int height = w.bottom - w.top + 1;
    border_row(1, width, frame_top_left, frame_top_right);

    // The next free row, counted within the window; row 1 is the top border.
    int row = 2;
    if (!is_empty(w.title)) {
        text_row(w, row++, w.title);
        if (!is_empty(w.subtitle)) {
            text_row(w, row++, w.subtitle);
        }
    }
    engine.area_left = w.left + 1;
    // Converts the window row to a screen row: with top 1, a title and a subtitle, row is 4 and
    // the area starts at screen row 4.
    engine.area_top = w.top + row - 1;
    for (int r = row; r <= w.bottom - w.top; ++r) {
        side_borders(r, width);
    }
    engine.area_right = w.right - 1;
    if (!is_empty(w.key_line)) {
        // The key line takes screen row bottom - 1, so the lists end one row higher than without
        // it.
        engine.area_bottom = w.bottom - 2;
        set_attr(engine.item_attr);
        ui_centre_text(w.key_line, w.left, w.right, w.bottom - w.top);
        set_attr(engine.frame_attr);
        const centred_text shown = centre(w.key_line, w.left, w.right);
        // The mouse gets screen coordinates, hence the column shifted by w.left - 1, and the text
        // as cut for display, so that both agree with what was drawn.
        mouse_set_key_line(w.bottom - 1, w.left + shown.column - 1, shown.shown);
    } else {
        engine.area_bottom = w.bottom - 1;
    }
    border_row(height, width, frame_bottom_left, frame_bottom_right);
}

ListRecord* win_list_at(const WindowRecord& w) {
    ListRecord* list = w.first_list;
    for (int position = chain_position(w); list != nullptr && position > 1; --position) {
        list = list->next;
    }
    return list;
}

// Needs list.result still as a negative scan code, so run_lists calls it before converting the
// result. A key other than Left counts as Right.
void win_switch_list(const ListRecord& list, WindowRecord& w) {
    if (-list.result == scan_left) {
        if (w.current_list == 1) {
            ui_beep();
            return;
        }
        --w.current_list;
    } else {
        if (w.current_list + 1 > w.list_count) {
            ui_beep();
            return;
        }
        ++w.current_list;
    }
    list_clear_search();
}

bool win_run(WindowRecord& w, ItemSupplier supplier) {
    while (kbd_poll() != 0) {
    }
    engine.supplier = supplier != nullptr ? supplier : supply_nothing;
    engine.nav_scans = "HPIQGwOuRS";
    engine.nav_chars = "";
    engine.switch_chars = "";
    // 'K' and 'M' are the codes 4Bh and 4Dh, Left and Right; with a single list they are not
    // switch keys.
    engine.switch_scans = w.list_count > 1 ? "KM" : "";

    const uint8_t saved_attr = screen_state.attribute;
    // Must be read before win_draw, which picks the attributes by it.
    engine.video_mode = vid_get_mode();
    const uint16_t cursor = vid_get_cursor();
    const uint16_t shape = vid_get_cursor_shape();
    vid_hide_cursor();

    win_draw(w);
    int laid_out = 0;
    // Follows win_draw, which computes the area the lists are placed in. The count stops at the
    // end of the chain even when list_count is larger.
    for (ListRecord* l = w.first_list; l != nullptr && laid_out < w.list_count; l = l->next) {
        list_layout(*l, w.list_count);
        ++laid_out;
    }

    engine.list_count = laid_out;
    // Stays 0 when no list runs, so a window that is only drawn returns with current_list 0.
    engine.last_active = 0;
    engine.mouse_switch_to = 0;
    engine.mouse_pending = false;
    list_clear_search();
    // A window without a laid-out list has nothing to run the keyboard on.
    if (laid_out == 0) {
        w.current_list = 0;
    }
    run_lists(w);

    // Looked up after the keyboard loop, so that marks changed while the lists ran are counted.
    const bool marked = any_marked(w);
    w.current_list = static_cast<int16_t>(engine.last_active);
    vid_set_cursor(cursor >> 8, cursor & 0xFF);
    vid_set_cursor_shape(static_cast<uint8_t>(shape >> 8), static_cast<uint8_t>(shape & 0xFF));
    set_attr(saved_attr);
    return marked;
}
