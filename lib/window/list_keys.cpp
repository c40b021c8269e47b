/*
 * Runs the keyboard and mouse loop of one list and moves its current and top item. list_run draws
 * the current item, reads a key, lets the first matching row of list_key_table act and then
 * decides whether the key ends the loop. Characters are positive codes, other keys negated scan
 * codes, and 0 means a mouse event. Lists with a highlight move the current item and scroll when
 * it would leave the view; the others only scroll. Search text, pending mouse event and geometry
 * are shared through engine.
 */
#include "lib/screen/screen.h"
#include "lib/window/state.h"
#include "lib/window/window.h"

#include <algorithm>
#include <array>

namespace {

bool is_leave(int key, const ListRecord& l) {
    return key_is_char_in(l.leave_chars, key) || key_is_scan_in(l.leave_scans, key);
}

bool is_refused(int key, const ListRecord& l) {
    return key_is_char_in(l.refused_chars, key) || key_is_scan_in(l.refused_scans, key);
}

bool is_switch(int key) {
    return key_is_char_in(engine.switch_chars, key) || key_is_scan_in(engine.switch_scans, key);
}

int rows_of(const ListRecord& l) {
    return geometry_of(l).rows;
}

void redraw_row(const ListRecord& l, int item, int row) {
    list_enter_inner(l);
    set_attr(list_item_attr(l, item));
    scr_put_field(list_item_text(l, item, item), row, 1, engine.item_width);
}

// The old current item is drawn plain before any scroll, so that the
// scrolled rows never carry a second highlight bar.
void step_highlight(list_direction d, ListRecord& l) {
    const int rows = rows_of(l);
    if (d == list_direction::up) {
        if (l.current_item > l.top_item) {
            list_draw_plain(l);
            --l.current_item;
        } else if (l.current_item > 0) {
            list_draw_plain(l);
            --l.current_item;
            // The bar was on row 1, so both indexes drop by one and the scroll frees the top row
            // for the new current item.
            --l.top_item;
            list_enter_inner(l);
            set_attr(engine.item_attr);
            scr_scroll_down();
        } else {
            ui_beep();
            return;
        }
    } else {
        if (l.current_item >= l.item_count - 1) {
            ui_beep();
            return;
        }
        list_draw_plain(l);
        ++l.current_item;
        // With 10 rows and top item 0, moving from item 9 to 10 gives 11 > 10, so the page scrolls
        // and the top becomes 1, which puts item 10 on the last row.
        if (l.current_item - l.top_item + 1 > rows) {
            ++l.top_item;
            list_enter_inner(l);
            set_attr(engine.item_attr);
            scr_scroll_up();
        }
    }
    list_draw_current(l);
}

void step_view(list_direction d, ListRecord& l) {
    const int rows = rows_of(l);
    if (d == list_direction::up) {
        if (l.top_item <= 0) {
            ui_beep();
            return;
        }
        --l.top_item;
        list_enter_inner(l);
        set_attr(engine.item_attr);
        scr_scroll_down();
        // Only the row freed by the scroll needs drawing; the others have moved with it.
        redraw_row(l, l.top_item, 1);
    } else {
        if (l.top_item + rows >= l.item_count) {
            ui_beep();
            return;
        }
        ++l.top_item;
        list_enter_inner(l);
        set_attr(engine.item_attr);
        scr_scroll_up();
        redraw_row(l, l.top_item + rows - 1, rows);
    }
    list_draw_indicators_idle(l);
}

// The key table of list_run, tried in order; the first row that matches acts.
struct key_row {
    bool (*matches)(int key, const ListRecord& l);
    void (*act)(int key, const HelpRecord* help, ListRecord& l);
};

void no_action(int, const HelpRecord*, ListRecord&) {}
void beep_action(int, const HelpRecord*, ListRecord&) {
    ui_beep();
}

void toggle_or_beep(ListRecord& l, uint8_t mark) {
    if (l.marks != nullptr) {
        list_toggle_mark(mark, l);
    } else {
        ui_beep();
    }
}

template <int Scan> bool scan_is(int key, const ListRecord&) {
    return key == -Scan;
}

// Leave and refused keys stand first and so override a built-in meaning, such as a letter that
// would otherwise go to list_type_char. The last row matches every key, so one without a meaning
// beeps.
const std::array<key_row, 14> list_key_table{{
    {is_leave, no_action},
    {is_refused, beep_action},
    {scan_is<scan_down>,
     [](int, const HelpRecord*, ListRecord& l) { list_step(list_direction::down, l); }},
    {scan_is<scan_up>,
     [](int, const HelpRecord*, ListRecord& l) { list_step(list_direction::up, l); }},
    {scan_is<scan_pgdn>,
     [](int, const HelpRecord*, ListRecord& l) { list_page(list_direction::down, l); }},
    {scan_is<scan_pgup>,
     [](int, const HelpRecord*, ListRecord& l) { list_page(list_direction::up, l); }},
    {[](int key, const ListRecord&) { return key == -scan_home || key == -scan_ctrl_home; },
     [](int, const HelpRecord*, ListRecord& l) { list_home(l); }},
    {[](int key, const ListRecord&) { return key == -scan_end || key == -scan_ctrl_end; },
     [](int, const HelpRecord*, ListRecord& l) { list_end(l); }},
    {scan_is<scan_f1>, [](int, const HelpRecord* help, ListRecord&) { win_help(help); }},
    {[](int key, const ListRecord& l) { return key >= 0x20 && key <= 0xFE && has_highlight(l); },
     [](int key, const HelpRecord*, ListRecord& l) { list_type_char(key, l); }},
    {[](int key, const ListRecord& l) { return key == -scan_ins && has_highlight(l); },
     [](int, const HelpRecord*, ListRecord& l) { toggle_or_beep(l, 1); }},
    {[](int key, const ListRecord& l) { return key == -scan_del && has_highlight(l); },
     [](int, const HelpRecord*, ListRecord& l) { toggle_or_beep(l, 2); }},
    {[](int key, const ListRecord&) { return is_switch(key); }, no_action},
    {[](int, const ListRecord&) { return true; }, beep_action},
}};

// Puts the cursor behind the typed part of the current item: with left 2 and three characters
// typed, on column 5.
void show_search_cursor(const ListRecord& l) {
    const list_geometry& g = geometry_of(l);
    // A typed text longer than the list keeps the cursor on the item's last cell.
    const int column = std::min(g.left + engine.search_length, g.right);
    vid_set_cursor(g.top + l.current_item - l.top_item, column);
    vid_show_cursor();
}

// The next key, or 0 with a click or wheel turn in `mouse`: first the
// event that moved the keyboard to this list.
int next_key(const ListRecord& l, mouse_event& mouse) {
    // A mouse event on the other list ended that list's list_run and was kept in engine. It is
    // handed out once here, so that this list treats it as its own.
    if (engine.mouse_pending) {
        engine.mouse_pending = false;
        mouse = engine.pending_mouse;
        return 0;
    }
    if (engine.search_length > 0) {
        show_search_cursor(l);
    }
    const int key = ui_read_input(mouse);
    vid_hide_cursor();
    return key;
}

} // namespace

void list_clear_search() {
    engine.search_length = 0;
    engine.search[0] = '\0';
}

void list_run(const HelpRecord* help, ListRecord& l) {
    int key = 0;
    for (;;) {
        list_enter_inner(l);
        // An action may leave the page without its bar, as list_page does, so the current item is
        // drawn again before each key.
        list_draw_current(l);
        mouse_event mouse;
        key = next_key(l, mouse);
        if (key == 0) {
            key = list_mouse(mouse, l);
            // A double click can yield a leave key. A switch to the other list leaves with key 0,
            // and mouse_switch_to names the list wanted. After other mouse events the loop goes
            // on.
            if (key != 0 || engine.mouse_switch_to != 0) {
                break;
            }
            continue;
        }
        for (const key_row& row : list_key_table) {
            if (row.matches(key, l)) {
                row.act(key, help, l);
                break;
            }
        }
        if (has_highlight(l) && key_is_scan_in(engine.nav_scans, key)) {
            list_clear_search();
        }
        // Tested after the action, so a switch key that also matches an earlier row acts first and
        // then leaves. A refused switch key has only beeped, and the list keeps running.
        if (is_leave(key, l) || (is_switch(key) && !is_refused(key, l))) {
            break;
        }
    }
    // The bar comes off on leaving, so that a list that is not running shows none.
    list_draw_plain(l);
    l.result = static_cast<int16_t>(key);
}

void list_step(list_direction d, ListRecord& l) {
    if (has_highlight(l)) {
        step_highlight(d, l);
    } else {
        step_view(d, l);
    }
}

void list_page(list_direction d, ListRecord& l) {
    const int rows = rows_of(l);
    const int16_t saved = l.current_item;
    const bool view_only = !has_highlight(l);
    // A list without highlight borrows current_item for the sums below and gets its own value back
    // on both ways out.
    if (view_only) {
        l.current_item =
            static_cast<int16_t>(d == list_direction::up ? l.top_item : l.top_item + rows);
    }
    if ((d == list_direction::up && l.top_item == 0) ||
        (d == list_direction::down && l.top_item + rows >= l.item_count)) {
        l.current_item = saved;
        ui_beep();
        return;
    }
    if (d == list_direction::up) {
        if (l.top_item >= rows) {
            l.current_item = static_cast<int16_t>(l.current_item - rows);
            l.top_item = static_cast<int16_t>(l.top_item - rows);
        } else {
            // Less than a page lies above: with 10 rows, top item 4 and current item 12, the top
            // becomes 0 and the current item 2.
            l.top_item = 0;
            l.current_item =
                static_cast<int16_t>(l.current_item > rows ? l.current_item - rows : 0);
        }
    } else if (l.current_item + rows < l.item_count) {
        l.current_item = static_cast<int16_t>(l.current_item + rows);
        l.top_item = static_cast<int16_t>(l.top_item + rows);
    } else {
        // A full step would pass the end: with 25 items, 10 rows, top item 10 and current item 17,
        // the top moves to 20 and the current item stops at 24.
        l.current_item = static_cast<int16_t>(l.item_count - 1);
        l.top_item = static_cast<int16_t>(l.top_item + rows);
    }
    if (view_only) {
        l.current_item = saved;
    }
    list_draw_page(l);
}

void list_home(ListRecord& l) {
    if (l.current_item <= 0 && l.top_item == 0) {
        ui_beep();
        return;
    }
    // With top item 0 the right page is already on screen, so removing the old bar is enough;
    // otherwise the whole page is redrawn, which removes it too.
    if (l.top_item == 0) {
        list_draw_plain(l);
    } else {
        l.top_item = 0;
        list_draw_page(l);
    }
    if (has_highlight(l)) {
        l.current_item = 0;
        list_draw_current(l);
    } else {
        list_draw_indicators_idle(l);
    }
}

void list_end(ListRecord& l) {
    const int rows = rows_of(l);
    if (l.current_item == l.item_count - 1 ||
        (!has_highlight(l) && l.top_item + rows >= l.item_count)) {
        ui_beep();
        return;
    }
    if (l.top_item + rows >= l.item_count) {
        list_draw_plain(l);
    } else {
        // The last page is kept full: 25 items in 10 rows give top item 15.
        l.top_item = static_cast<int16_t>(l.item_count > rows ? l.item_count - rows : 0);
        list_draw_page(l);
    }
    if (has_highlight(l)) {
        l.current_item = static_cast<int16_t>(l.item_count - 1);
        list_draw_current(l);
    } else {
        list_draw_indicators_idle(l);
    }
}

void list_toggle_mark(uint8_t mark, ListRecord& l) {
    if (l.marks == nullptr || l.current_item < 0 || l.current_item >= l.item_count) {
        return;
    }
    uint8_t& m = l.marks[l.current_item];
    // The same mark given again clears the item, and the other mark replaces the first, so an item
    // carries at most one.
    m = m == mark ? 0 : mark;
    list_draw_current(l);
}
