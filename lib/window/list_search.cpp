/*
 * Moves the highlight as the user types. list_type_char adds the upper-cased key to engine.search
 * and looks for a match: a first character by binary search over the whole list, longer text by a
 * forward scan from the current item. Without a match it removes the character again and beeps.
 * Both searches need the items in ascending order, ignoring case.
 */
#include "lib/window/state.h"

#include "lib/window/window.h"
#include "platform/ascii.h"

#include <cstring>

namespace {

uint8_t upper(uint8_t c) {
    return static_cast<uint8_t>(ascii_upper(static_cast<char>(c)));
}
uint8_t lower(uint8_t c) {
    return static_cast<uint8_t>(ascii_lower(static_cast<char>(c)));
}

uint8_t first_char(const ListRecord& l, int item) {
    return upper(static_cast<uint8_t>(list_item_text(l, item, item)[0]));
}

// The case-insensitive comparison of the catalogue over n positions:
// 'A'-'Z' folded to lower case, bytes unsigned; a text that has ended
// compares its NUL unchanged.
int compare_nocase(const char* a, const char* b, size_t n) {
    for (size_t k = 0; k < n; ++k) {
        uint8_t x = static_cast<uint8_t>(a[k]);
        uint8_t y = static_cast<uint8_t>(b[k]);
        if (x != 0 && y != 0) {
            x = lower(x);
            y = lower(y);
        }
        // With n = 2, "AB" equals "abc" but is greater than "a", whose NUL sorts below any letter.
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x == 0) {
            return 0;
        }
    }
    return 0;
}

void drop_last_search_char() {
    engine.search[--engine.search_length] = '\0';
}

} // namespace

const char* list_search_text() {
    return engine.search;
}

int list_find_initial(uint8_t c, const ListRecord& l) {
    int lo = 0;
    int hi = l.item_count - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const uint8_t first = first_char(l, mid);
        if (first > c) {
            hi = mid - 1;
        } else if (first < c) {
            lo = mid + 1;
        } else {
            // The binary search may land anywhere in a run of equal initials, so step back to its
            // first item.
            while (mid > 0 && first_char(l, mid - 1) == c) {
                --mid;
            }
            return mid;
        }
    }
    return -1;
}

int list_find_prefix(const char* text, const ListRecord& l) {
    const size_t n = std::strlen(text);
    for (int item = l.current_item < 0 ? 0 : l.current_item; item < l.item_count; ++item) {
        const int order = compare_nocase(text, list_item_text(l, item, item), n);
        if (order == 0) {
            return item;
        }
        // The text sorts before this item, so no later item can match either.
        if (order < 0) {
            return -1;
        }
    }
    return -1;
}

void list_type_char(int key, ListRecord& l) {
    // The search text has room for 77 characters; a longer prefix is refused
    // like a character that matches nothing.
    if (engine.search_length >= search_capacity) {
        ui_beep();
        return;
    }
    const uint8_t c = upper(static_cast<uint8_t>(key));
    engine.search[engine.search_length++] = static_cast<char>(c);
    engine.search[engine.search_length] = '\0';

    const int found =
        engine.search_length == 1 ? list_find_initial(c, l) : list_find_prefix(engine.search, l);
    if (found < 0 || found >= l.item_count) {
        drop_last_search_char();
        ui_beep();
        return;
    }
    const int rows = geometry_of(l).rows;
    if (found != l.current_item) {
        // Must run while current_item still names the old row, which loses its highlight here.
        list_draw_plain(l);
        l.current_item = static_cast<int16_t>(found);
    }
    // A match off the page becomes its top row: with 10 rows from item 0, item 10 sets top_item to
    // 10.
    if (found < l.top_item || found >= l.top_item + rows) {
        l.top_item = static_cast<int16_t>(found);
        list_draw_page(l);
    } else {
        list_draw_current(l);
    }
}
