/*
 * Lays out and draws one or two framed lists side by side in the area held in engine. list_layout
 * computes the geometry, brings the current and top item into range and draws frame and page.
 * list_draw_current then adds the highlight bar, and list_draw_plain takes it off before the
 * current item changes. Rows and columns count from 1 inside the selected output window, so
 * list_enter_inner comes before items are drawn.
 */
#include "lib/screen/frame_glyphs.h"
#include "lib/screen/screen.h"
#include "lib/window/state.h"
#include "lib/window/window.h"

namespace {

// The frame lies one cell outside these bounds, so right 79 and bottom 24 put it on column 80 and
// row 25, the edge of the screen.
bool inner_valid(const list_geometry& g) {
    return g.left >= 2 && g.left <= 77 && g.right >= 2 && g.right <= 79 && g.top >= 2 &&
           g.top <= 22 && g.bottom >= 2 && g.bottom <= 24 && g.left <= g.right && g.top <= g.bottom;
}

// The order matters: the current item is limited first, then the top item is fitted to it. With 10
// rows, current item 15 and top item 3, the top becomes 6 and the current item sits on the last
// row. An empty list ends with current item -1 and top item 0.
void clamp_items(ListRecord& list, int rows) {
    if (list.current_item >= list.item_count) {
        list.current_item = static_cast<int16_t>(list.item_count - 1);
    }
    if (list.top_item > list.current_item) {
        list.top_item = list.current_item;
    }
    if (list.top_item < 0) {
        list.top_item = 0;
    }
    if (list.top_item <= list.current_item - rows) {
        list.top_item = static_cast<int16_t>(list.current_item - rows + 1);
    }
}

void box_row(int row, int width, uint8_t left, uint8_t right) {
    scr_goto(row, 1);
    scr_put_char(left);
    for (int c = 0; c < width; ++c) {
        scr_put_char(thin_frame_horizontal);
    }
    scr_put_cell(right);
}

// The highlight of a marked item: in mode 7 fixed bright variants; in colour
// the mark's background shown as the foreground on the highlight's
// background, unless the mark's background is that of the window (1).
uint8_t highlight_attr_for(uint8_t mark) {
    if (mark != 1 && mark != 2) {
        return engine.highlight_attr;
    }
    if (engine.video_mode == 7) {
        return mark == 1 ? 0x8F : 0x89;
    }
    const uint8_t mark_attr = mark == 1 ? engine.mark1_attr : engine.mark2_attr;
    if ((mark_attr >> 4) == 1) {
        return engine.highlight_attr;
    }
    // A highlight of 70h and a mark of 4Fh give 74h.
    return static_cast<uint8_t>((engine.highlight_attr & 0xF0) | (mark_attr >> 4));
}

uint8_t mark_of(const ListRecord& list, int item) {
    return list.marks != nullptr ? list.marks[item] : 0;
}

void clear_indicator_flags() {
    engine.home_shown = false;
    engine.pgup_shown = false;
    engine.end_shown = false;
    engine.pgdn_shown = false;
}

// The item must be in view and the inner window selected, since its row is counted from top_item:
// item 7 with top item 5 goes to row 3.
void put_item(const ListRecord& list, int item, uint8_t attr) {
    const char* text = list_item_text(list, item, item);
    set_attr(attr);
    scr_put_field(text, item - list.top_item + 1, 1, engine.item_width);
}

} // namespace

const char* list_item_text(const ListRecord& list, int item, int supply_last) {
    if (list.items == nullptr || item < 0 || item >= list.item_count) {
        return "";
    }
    // A null entry is requested together with those up to supply_last, cut to the end of the list,
    // so that a page can be asked for in one call. With 25 items, top item 20 and 10 rows, 29
    // becomes 24. An entry still null afterwards is shown as empty text.
    if (list.items[item] == nullptr) {
        const int last = supply_last < list.item_count ? supply_last : list.item_count - 1;
        engine.supplier(static_cast<int16_t>(item), static_cast<int16_t>(last));
    }
    return list.items[item] != nullptr ? list.items[item] : "";
}

uint8_t list_item_attr(const ListRecord& list, int item) {
    switch (mark_of(list, item)) {
    case 1: return engine.mark1_attr;
    case 2: return engine.mark2_attr;
    default: return engine.item_attr;
    }
}

void list_enter_inner(const ListRecord& list) {
    const list_geometry& g = geometry_of(list);
    scr_set_window(g.left, g.top, g.right, g.bottom);
}

void list_layout(ListRecord& list, int list_count) {
    if (list.number != 1 && list.number != 2) {
        win_fail_corners();
    }
    const int count = list_count > 0 ? list_count : 1;
    list_geometry& g = engine.lists[list.number - 1];
    engine.item_width = (engine.area_right - engine.area_left + 1) / count;
    // List 2 is placed from the right edge of list 1, so list 1 must be laid out first. Columns 1
    // to 80 shared by two lists give item_width 40, list 1 inside 2 to 39 and list 2 inside 42 to
    // 79, with the two borders on 40 and 41.
    g.left = list.number == 1 ? engine.area_left + 1 : engine.lists[0].right + 3;
    g.top = engine.area_top + 1;
    g.right = g.left + engine.item_width - 3;
    g.bottom = engine.area_bottom - 1;
    if (!inner_valid(g)) {
        win_fail_corners();
    }
    g.rows = g.bottom - g.top + 1;
    clamp_items(list, g.rows);
    list_draw_frame(list);
    list_draw_page(list);
}

void list_draw_frame(const ListRecord& list) {
    const list_geometry& g = geometry_of(list);
    const int width = g.right - g.left + 1;
    scr_set_window(g.left - 1, g.top - 1, g.right + 1, g.bottom + 1);
    set_attr(engine.frame_attr);
    box_row(1, width, thin_frame_top_left, thin_frame_top_right);
    for (int r = 2; r <= g.rows + 1; ++r) {
        scr_goto(r, 1);
        scr_put_cell(thin_frame_vertical);
        scr_goto(r, width + 2);
        scr_put_cell(thin_frame_vertical);
    }
    box_row(g.rows + 2, width, thin_frame_bottom_left, thin_frame_bottom_right);
    if (list.title != nullptr && list.title[0] != '\0') {
        set_attr(engine.frame_attr | 0x08);
        scr_goto(1, 2);
        std::string_view title(list.title);
        // Cut to the inner width, so that a long title leaves the corner standing.
        scr_put_string(title.substr(0, static_cast<size_t>(width)));
        set_attr(engine.frame_attr);
    }
    // The flags describe the active list only: a frame is drawn from clear
    // flags, so that it shows this list's own indicators, and leaves them
    // clear for the first list_draw_current of the active list.
    clear_indicator_flags();
    if (has_highlight(list)) {
        list_draw_indicators(list);
    } else {
        list_draw_indicators_idle(list);
    }
    clear_indicator_flags();
}

// Draws the rows without a highlight bar, so a list with a highlight needs list_draw_current
// afterwards. Rows past the last item are blanked in empty_attr, and the attribute found on entry
// is put back.
void list_draw_page(const ListRecord& list) {
    const list_geometry& g = geometry_of(list);
    const uint8_t saved = screen_state.attribute;
    list_enter_inner(list);
    const int last_visible = list.top_item + g.rows - 1;
    for (int i = 1; i <= g.rows; ++i) {
        const int item = list.top_item + i - 1;
        if (list.items != nullptr && item < list.item_count) {
            const char* text = list_item_text(list, item, last_visible);
            set_attr(list_item_attr(list, item));
            scr_put_field(text, i, 1, engine.item_width);
        } else {
            set_attr(engine.empty_attr);
            scr_put_field("", i, 1, engine.item_width);
        }
    }
    set_attr(saved);
}

void list_draw_current(const ListRecord& list) {
    // An out-of-range current item, as in an empty list, has no row to highlight; only the
    // indicators are brought up to date.
    if (list.current_item < 0 || list.current_item >= list.item_count) {
        list_draw_indicators_idle(list);
        return;
    }
    list_enter_inner(list);
    put_item(list, list.current_item, highlight_attr_for(mark_of(list, list.current_item)));
    list_draw_indicators(list);
}

void list_draw_plain(const ListRecord& list) {
    if (list.current_item < 0 || list.current_item >= list.item_count) {
        return;
    }
    list_enter_inner(list);
    put_item(list, list.current_item, list_item_attr(list, list.current_item));
    set_attr(engine.item_attr);
}
