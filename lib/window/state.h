// The one set of state of the window and list engine, shared by its files
// (window.cpp, list.cpp, list_indicators.cpp, list_keys.cpp,
// list_search.cpp). It describes the window being run.
#pragma once

#include "lib/internal.h"

#include "lib/screen/screen.h"
#include "lib/window/window.h"
#include "platform/machine/mouse.h"

#include <cstdint>
#include <cstring>

// A list's inner rectangle (screen coordinates) and its rows per page.
struct list_geometry {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int rows = 0;
};

inline constexpr int search_capacity = 77;

struct engine_fields {
    list_geometry lists[2]; // by list number 1 and 2
    int item_width = 0;     // inner width of a list + 2 (scr_put_field width)
    uint8_t frame_attr = 0;
    uint8_t empty_attr = 0;
    uint8_t item_attr = 0;
    uint8_t highlight_attr = 0;
    uint8_t mark1_attr = 0;
    uint8_t mark2_attr = 0;
    uint8_t video_mode = 3;
    int area_left = 0; // the rectangle the lists share
    int area_top = 0;
    int area_right = 0;
    int area_bottom = 0;
    bool home_shown = false;
    bool pgup_shown = false;
    bool end_shown = false;
    bool pgdn_shown = false;
    char search[search_capacity + 1] = {};
    int search_length = 0;
    ItemSupplier supplier = nullptr;
    const char* nav_scans = "HPIQGwOuRS";
    const char* switch_scans = "";
    const char* nav_chars = "";
    const char* switch_chars = "";
    int last_active = 0;
    int list_count = 0; // lists laid out in the window
    // A mouse event on the other list of a two-list window: the keyboard
    // moves to that list (its number), which then takes the event.
    int mouse_switch_to = 0;
    bool mouse_pending = false;
    mouse_event pending_mouse{};
};

extern engine_fields engine;

// Scan codes the engine knows; a list key code of an extended key is minus its
// scan code.
inline constexpr int scan_f1 = key_scan(key_f1);
inline constexpr int scan_home = key_scan(key_home);
inline constexpr int scan_up = key_scan(key_up);
inline constexpr int scan_pgup = key_scan(key_pgup);
inline constexpr int scan_left = key_scan(key_left);
inline constexpr int scan_right = key_scan(key_right);
inline constexpr int scan_end = key_scan(key_end);
inline constexpr int scan_down = key_scan(key_down);
inline constexpr int scan_pgdn = key_scan(key_pgdn);
inline constexpr int scan_ins = key_scan(key_ins);
inline constexpr int scan_del = key_scan(key_del);
inline constexpr int scan_ctrl_end = key_scan(key_ctrl_end);
inline constexpr int scan_ctrl_home = key_scan(key_ctrl_home);

// Whether code (1 to 255) is in the NUL-terminated set; a null set is empty
// and 0 is in no set.
inline bool in_key_set(const char* set, int code) {
    if (set == nullptr || code <= 0 || code > 255) {
        return false;
    }
    return std::strchr(set, code) != nullptr;
}

// A list key code: characters are positive, keys without one negative.
inline bool key_is_char_in(const char* set, int key) {
    return key > 0 && in_key_set(set, key);
}
inline bool key_is_scan_in(const char* set, int key) {
    return key < 0 && in_key_set(set, -key);
}

inline const list_geometry& geometry_of(const ListRecord& list) {
    return engine.lists[list.number == 2 ? 1 : 0];
}

inline bool has_highlight(const ListRecord& list) {
    return list.current_item >= 0;
}

inline void set_attr(uint8_t attr) {
    screen_state.attribute = attr;
}

// The item's text, asking the supplier (first..last) when its entry is
// null; an entry that stays null reads as an empty text.
const char* list_item_text(const ListRecord& list, int item, int supply_last);

// The item's normal attribute: by its mark, else the item attribute.
uint8_t list_item_attr(const ListRecord& list, int item);

// Output window = the list's inner rectangle.
void list_enter_inner(const ListRecord& list);

void list_clear_search();

// A click or wheel turn while the list runs. Returns the list key code of
// the leave key a double click stands for, else 0; a click on the other
// list of the window sets mouse_switch_to and keeps the event pending.
int list_mouse(const mouse_event& event, ListRecord& list);
