#include "lib/screen/screen.h"
#include "lib/window/state.h"
#include "lib/window/window.h"

#include <cstring>

namespace {

constexpr int wheel_rows = 3;

bool inside(const list_geometry& g, const mouse_event& e) {
    return e.row >= g.top && e.row <= g.bottom && e.column >= g.left && e.column <= g.right;
}

// The number of the laid-out list whose rows hold the cell, or 0.
int list_number_at(const mouse_event& e) {
    for (int n = 1; n <= engine.list_count && n <= 2; ++n) {
        if (inside(engine.lists[n - 1], e)) {
            return n;
        }
    }
    return 0;
}

bool is_function_key(int scan) {
    return (scan >= key_scan(key_f1) && scan <= key_scan(key_f10)) || scan == key_scan(key_f11) ||
           scan == key_scan(key_f12);
}

// The list key code of the list's first leave key that is a function key,
// or 0.
int first_function_leave_key(const ListRecord& l) {
    if (l.leave_scans == nullptr) {
        return 0;
    }
    for (const char* p = l.leave_scans; *p != '\0'; ++p) {
        const int scan = static_cast<unsigned char>(*p);
        if (is_function_key(scan)) {
            return -scan;
        }
    }
    return 0;
}

// Up to three rows as Up or Down would move them; the first move that is
// refused (with its tone) ends the turn.
void wheel(list_direction d, ListRecord& l) {
    for (int k = 0; k < wheel_rows; ++k) {
        const int16_t current = l.current_item;
        const int16_t top = l.top_item;
        list_step(d, l);
        if (l.current_item == current && l.top_item == top) {
            return;
        }
    }
}

// A click on a row: its item becomes current; a double click on an item
// then leaves with the list's first function leave key.
int click(const mouse_event& e, ListRecord& l) {
    const int item = l.top_item + (e.row - geometry_of(l).top);
    if (!has_highlight(l) || item >= l.item_count) {
        return 0;
    }
    if (item != l.current_item) {
        list_draw_plain(l);
        l.current_item = static_cast<int16_t>(item);
        list_draw_current(l);
    }
    return e.double_click ? first_function_leave_key(l) : 0;
}

} // namespace

int list_mouse(const mouse_event& e, ListRecord& l) {
    const int number = list_number_at(e);
    if (number == 0) {
        return 0;
    }
    if (number != l.number) {
        engine.mouse_switch_to = number;
        engine.mouse_pending = true;
        engine.pending_mouse = e;
        return 0;
    }
    list_clear_search();
    switch (e.action) {
    case mouse_action::wheel_up: wheel(list_direction::up, l); return 0;
    case mouse_action::wheel_down: wheel(list_direction::down, l); return 0;
    case mouse_action::press: return click(e, l);
    case mouse_action::release: return 0;
    }
    return 0;
}
