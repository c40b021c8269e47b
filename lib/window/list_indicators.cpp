#include "lib/screen/frame_glyphs.h"
#include "lib/screen/screen.h"
#include "lib/window/state.h"
#include "lib/window/window.h"

#include <string>
#include <string_view>

namespace {

constexpr char border_line = static_cast<char>(thin_frame_horizontal);
constexpr char number_mark = static_cast<char>(0xFF);

// The list's frame as output window: R is its right border column, B its
// bottom border row.
struct frame_box {
    int right;
    int bottom;
};

frame_box enter_frame(const ListRecord& list) {
    const list_geometry& g = geometry_of(list);
    scr_set_window(g.left - 1, g.top - 1, g.right + 1, g.bottom + 1);
    set_attr(engine.frame_attr);
    return {g.right - g.left + 3, g.rows + 2};
}

// Writes into a border row, keeping to the cells between the corners, so
// that long texts and narrow lists never overwrite a corner or leave the
// frame.
void border_write(const frame_box& box, int row, int column, std::string_view text) {
    for (size_t k = 0; k < text.size(); ++k) {
        const int c = column + static_cast<int>(k);
        if (c >= 2 && c <= box.right - 1) {
            scr_goto(row, c);
            scr_put_cell(static_cast<uint8_t>(text[k]));
        }
    }
}

void border_fill(const frame_box& box, int row, int column, size_t cells) {
    border_write(box, row, column, std::string(cells, border_line));
}

bool present(const char* text) {
    return text != nullptr && text[0] != '\0';
}

int length(const char* text) {
    return present(text) ? static_cast<int>(std::string_view(text).size()) : 0;
}

// The column of the first of two indicators that share a border corner: the
// second (possibly absent) one ends at the corner, one C4h cell between.
int pair_column(const frame_box& box, const char* first, const char* second) {
    return box.right - length(first) - (present(second) ? length(second) + 1 : 0);
}

std::string position_line(const ListRecord& list) {
    const std::string_view tmpl(list.position_template);
    const size_t mark = tmpl.find(number_mark);
    std::string line;
    if (mark != std::string_view::npos) {
        line += tmpl.substr(0, mark);
        line += decimal(static_cast<uint16_t>(list.current_item + 1)).view();
        line += tmpl.substr(mark + 1);
    } else {
        line += decimal(static_cast<uint16_t>(list.current_item + 1)).view();
        line += tmpl;
    }
    line += decimal(static_cast<uint16_t>(list.item_count)).view();
    line += std::string(4, border_line);
    return line;
}

// One indicator: shown when its condition holds and its flag is clear (or
// always when `rewrite`), blanked with C4h cells when it fails and its flag
// is set.
void indicator(const frame_box& box, int row, int column, const char* text, size_t blank_cells,
               bool condition, bool& shown, bool rewrite = false) {
    if (!present(text)) {
        return;
    }
    if (condition && (!shown || rewrite)) {
        border_write(box, row, column, text);
        shown = true;
    } else if (!condition && shown) {
        border_fill(box, row, column, blank_cells);
        shown = false;
    }
}

// Two indicators joined by a C4h cell (either may be absent).
std::string joined(const char* first, const char* second) {
    std::string text = present(first) ? first : "";
    if (present(second)) {
        if (!text.empty()) {
            text += border_line;
        }
        text += second;
    }
    return text;
}

void back_to_inner(const ListRecord& list) {
    list_enter_inner(list);
    scr_goto(1, 1);
    set_attr(engine.item_attr);
}

} // namespace

void list_draw_indicators(const ListRecord& list) {
    const frame_box box = enter_frame(list);
    const int rows = geometry_of(list).rows;
    if (list.position_template != nullptr) {
        border_write(box, box.bottom, 2, position_line(list));
    }
    const size_t home_cells =
        static_cast<size_t>(length(list.home_text)) + (present(list.pgup_text) ? 1 : 0);
    indicator(box, 1, pair_column(box, list.home_text, list.pgup_text), list.home_text, home_cells,
              list.current_item > 0, engine.home_shown);
    indicator(box, 1, box.right - length(list.pgup_text), list.pgup_text,
              static_cast<size_t>(length(list.pgup_text)), list.top_item > 0, engine.pgup_shown);
    // End shares its cells with the C4h tail of the position line, so it is
    // written again whenever it holds.
    indicator(box, box.bottom, pair_column(box, list.end_text, list.pgdn_text), list.end_text,
              static_cast<size_t>(length(list.end_text)), list.current_item < list.item_count - 1,
              engine.end_shown, true);
    indicator(box, box.bottom, box.right - length(list.pgdn_text), list.pgdn_text,
              static_cast<size_t>(length(list.pgdn_text)), list.top_item + rows < list.item_count,
              engine.pgdn_shown);
    back_to_inner(list);
}

void list_draw_indicators_idle(const ListRecord& list) {
    const frame_box box = enter_frame(list);
    const int rows = geometry_of(list).rows;
    const std::string top_text = joined(list.home_text, list.pgup_text);
    const std::string bottom_text = joined(list.end_text, list.pgdn_text);
    const int top_column = box.right - static_cast<int>(top_text.size());
    const int bottom_column = box.right - static_cast<int>(bottom_text.size());

    indicator(box, 1, top_column, top_text.c_str(), top_text.size(), list.top_item > 0,
              engine.home_shown);
    engine.pgup_shown = engine.home_shown;
    indicator(box, box.bottom, bottom_column, bottom_text.c_str(), bottom_text.size(),
              list.top_item + rows < list.item_count, engine.end_shown);
    engine.pgdn_shown = engine.end_shown;
    back_to_inner(list);
}
