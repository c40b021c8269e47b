/*
 * Shows one message box at a time and puts back the screen cells under it. msg_show parses the
 * text twice: the measuring pass counts characters and finds the widths, from which the wrap width
 * is chosen, and the layout pass fills a table of lines. The box is then fitted to the save area,
 * placed, saved under and drawn. The static `layout` carries all of this between the steps and on
 * to msg_close, so the caller's save area must stay alive and untouched until then. msg_place and
 * msg_set_params take effect only when called before msg_show.
 */
#include "lib/msgbox/msgbox.h"

#include "lib/screen/mouse.h"

#include "lib/msgbox/markup.h"
#include "lib/msgbox/shape.h"
#include "lib/screen/frame_glyphs.h"
#include "lib/screen/screen.h"

#include <algorithm>
#include <array>

namespace {

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
constexpr uint16_t min_longest_word = 15;
constexpr int no_entry = -1;

enum class msg_pass : uint8_t { measuring, layout };

// The screen_state fields that msg_show puts back before it returns.
struct kept_screen_state {
    // Drawing moves the window, the cursor and the attribute in screen_state; these copies keep
    // the caller's own output unaffected by the box.
    uint8_t window_top, window_left, window_bottom, window_right;
    uint16_t offset;
    uint8_t row, column;
    uint8_t attribute;
};

// The layout state of the one box; static for the whole run.
struct layout_fields {
    msg_pass pass = msg_pass::measuring;
    uint16_t total = 0;
    // Value of total when the body ends; what is added after it belongs to the bottom line.
    uint16_t body_total = 0;
    uint16_t breaks = 0;
    uint16_t has_title = 0;
    uint16_t has_bottom = 0;
    uint16_t longest_word = min_longest_word;
    uint16_t title_width = 0;
    uint16_t bottom_width = 0;
    uint16_t wrap_width = 0;
    uint16_t inner_width = 0;
    uint16_t line_count = 0;
    int current_entry = no_entry; // no_entry once the line table is full
    // Views the start of the caller's save area, or own_line_table when that area is too small.
    std::span<uint8_t> line_table;
    // Frame edges as 1-based inclusive screen cells. restore_rectangle walks them again, so they
    // must not change while the box is open.
    uint8_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t rect_width = 0, rect_height = 0;
    std::span<uint8_t> saved_rect; // empty: nothing to restore
    uint8_t anchor_column = 0, anchor_row = 0;
    std::array<char, 3> placement{};
    kept_screen_state kept{};
    markup_reader reader;
};

layout_fields layout;

// The line table of a box shown without a usable save area.
std::array<uint8_t, msg_line_table_bytes> own_line_table;

// An entry is one column byte, one length byte and then the text. Column 0 marks a line still to
// be centred; other values count from 1 inside the text area.
uint8_t* entry(int index) {
    return layout.line_table.data() + index * msg_line_entry_bytes;
}
uint8_t& entry_column(int index) {
    return entry(index)[0];
}
uint8_t& entry_length(int index) {
    return entry(index)[1];
}
uint8_t* entry_text(int index) {
    return entry(index) + 2;
}

// Opens the next line without measuring the one it leaves. The open line is the last one counted,
// so line_count includes it even while it is empty.
void advance() {
    if (layout.line_count == msg_max_lines) {
        layout.current_entry = no_entry; // the rest of the text is cut
        return;
    }
    layout.current_entry = layout.line_count;
    ++layout.line_count;
}

// Closes the open line and widens the box to it if needed. A trailing blank is not counted, so
// "Disk full " adds 9 columns, not 10.
void end_line() {
    if (layout.current_entry == no_entry) {
        return;
    }
    const int e = layout.current_entry;
    const uint16_t length = entry_length(e);
    if (length > layout.inner_width) {
        const bool trailing_blank = entry_text(e)[length - 1] == ' ';
        layout.inner_width = trailing_blank ? length - 1 : length;
    }
    advance();
}

void append_word(std::string_view word) {
    if (layout.current_entry == no_entry) {
        return;
    }
    const auto n = static_cast<uint16_t>(word.size());
    uint16_t p = entry_length(layout.current_entry);
    // The stored length already includes the blank after the previous word, so the sum is the
    // exact end of the new word. A line filled to the wrap width has no such blank, and any
    // further word then starts a new line.
    if (p + n > layout.wrap_width) {
        end_line();
        if (layout.current_entry == no_entry) {
            return;
        }
        p = 0;
    }
    // Words have at most 40 characters and the wrap width is at most 72, so
    // a line never outgrows its 72 text bytes.
    uint8_t* text = entry_text(layout.current_entry);
    std::copy(word.begin(), word.end(), text + p);
    uint16_t length = p + n;
    if (length < layout.wrap_width) {
        text[length++] = ' ';
    }
    entry_length(layout.current_entry) = static_cast<uint8_t>(length);
}

void set_current_column(uint8_t column) {
    if (layout.current_entry != no_entry) {
        entry_column(layout.current_entry) = column;
    }
}

// Adds each word's size plus one blank to a running total, and cuts that total at the title and
// bottom events so that only the body's count is left for shape_rule.
void measure(const markup_event& e) {
    switch (e.kind) {
    case markup_event_kind::pass_start:
        layout.total = 0;
        layout.breaks = 0;
        layout.has_title = 0;
        layout.has_bottom = 0;
        layout.title_width = 0;
        layout.longest_word = min_longest_word;
        break;
    case markup_event_kind::word:
        layout.longest_word = std::max(layout.longest_word, static_cast<uint16_t>(e.word.size()));
        layout.total = static_cast<uint16_t>(layout.total + e.word.size() + 1);
        break;
    case markup_event_kind::title_closed: layout.has_title = 1; break;
    case markup_event_kind::title_part_done:
        if (layout.total != 0) {
            // The last word's blank is taken off again: "Disk error" counts 5 + 6 = 11 and gives a
            // width of 10. Resetting the total keeps the title out of the body count.
            layout.title_width = layout.total - 1;
            layout.total = 0;
        }
        break;
    case markup_event_kind::break_mark:
    case markup_event_kind::centre_closed: ++layout.breaks; break;
    case markup_event_kind::centre_opened: break;
    case markup_event_kind::body_done: layout.body_total = layout.total; break;
    case markup_event_kind::bottom_opened: layout.has_bottom = 1; break;
    case markup_event_kind::bottom_part_done: {
        // The bottom line is what was added since body_done: "[Esc]" adds 6 and gives a width of
        // 5. The total then goes back to the body alone.
        const uint16_t d = layout.total - layout.body_total;
        layout.bottom_width = d != 0 ? d - 1 : 0;
        layout.total = layout.body_total;
        break;
    }
    }
}

// Turns the events into table lines. With a title, entry 0 holds it, entry 1 stays blank and the
// body starts at entry 2; without one, only title_part_done advances, so entry 0 is the blank row
// and the body starts at entry 1.
void lay_out(const markup_event& e) {
    switch (e.kind) {
    case markup_event_kind::pass_start:
        layout.line_count = 1;
        layout.current_entry = 0;
        // The wrap width is left out on purpose of this starting value, so that the box shrinks to
        // its longest real line. Title and bottom widths must come in here because closing those
        // lines does not go through end_line.
        layout.inner_width = std::min<uint16_t>(
            std::max({layout.longest_word, layout.title_width, layout.bottom_width}),
            msg_max_line_length);
        for (int i = 0; i < msg_max_lines; ++i) {
            entry_column(i) = 1;
            entry_length(i) = 0;
        }
        break;
    case markup_event_kind::word: append_word(e.word); break;
    case markup_event_kind::title_closed:
        set_current_column(0);
        advance();
        break;
    case markup_event_kind::title_part_done: advance(); break;
    case markup_event_kind::break_mark:
    case markup_event_kind::centre_opened:
    case markup_event_kind::body_done: end_line(); break;
    case markup_event_kind::centre_closed:
        set_current_column(0);
        end_line();
        break;
    case markup_event_kind::bottom_opened:
        // The end_line at body_done has already opened an empty line. Stepping past it leaves a
        // blank row above the bottom line; without a bottom line that same row stays as the blank
        // one under the body.
        advance();
        set_current_column(0);
        break;
    case markup_event_kind::bottom_part_done: break;
    }
}

void on_event(const markup_event& e) {
    if (layout.pass == msg_pass::measuring) {
        measure(e);
    } else {
        lay_out(e);
    }
}

// Replaces the column 0 marks by real columns. It has to wait for the end of the layout pass,
// since inner_width can grow until the last line is closed.
void centre_lines() {
    const uint16_t w = layout.inner_width;
    for (int i = 0; i < layout.line_count; ++i) {
        if (entry_column(i) != 0) {
            continue;
        }
        uint8_t length = entry_length(i);
        if (length < w) {
            if (length != 0 && entry_text(i)[length - 1] == ' ') {
                entry_length(i) = --length;
            }
            // With an inner width of 20 and a text of 10 the column is 10 / 2 + 1 = 6. An odd
            // remainder puts the extra blank on the right.
            entry_column(i) = static_cast<uint8_t>((w - length) / 2 + 1);
        } else {
            entry_column(i) = 1;
        }
    }
}

// Searches the two letter places only; the third element is the terminator.
bool has_letter(char letter) {
    return std::find(layout.placement.begin(), layout.placement.end() - 1, letter) !=
           layout.placement.end() - 1;
}

// Places the box by the anchor and its letters, then moves a box that would
// stick out of the screen back onto it (the box is never larger than the
// screen).
void place_box() {
    const int width = layout.inner_width;
    const int lines = layout.line_count;
    // No anchor means the middle of the screen. For width 20 and 5 lines the anchor is column 26,
    // row 9, and S with E then gives columns 27 to 54 and rows 10 to 16.
    if (layout.anchor_column == 0 && layout.anchor_row == 0) {
        layout.anchor_column = static_cast<uint8_t>((screen_columns - width - 8) / 2);
        layout.anchor_row = static_cast<uint8_t>((screen_rows - lines - 2) / 2);
        layout.placement = {'S', 'E', '\0'};
    }
    int top = 0;
    int bottom = 0;
    if (has_letter('S')) {
        top = layout.anchor_row + 1;
        bottom = top + lines + 1;
    } else if (has_letter('N')) {
        bottom = layout.anchor_row - 1;
        top = bottom - lines - 1;
    } else {
        bottom = layout.anchor_row + (lines + 2) / 2;
        top = bottom - lines - 1;
    }
    int left = 0;
    int right = 0;
    if (has_letter('E')) {
        left = layout.anchor_column + 1;
        right = left + width + 7;
    } else if (has_letter('W')) {
        right = layout.anchor_column - 1;
        left = right - width - 7;
    } else {
        right = layout.anchor_column + (width + 8) / 2;
        left = right - width - 7;
    }
    // The edges are still int here because they can be zero or negative before the shift; only the
    // corrected values fit the byte fields. A right edge of 85 gives a shift of -5.
    const int shift_x = left < 1 ? 1 - left : std::min(0, screen_columns - right);
    const int shift_y = top < 1 ? 1 - top : std::min(0, screen_rows - bottom);
    layout.left = static_cast<uint8_t>(left + shift_x);
    layout.right = static_cast<uint8_t>(right + shift_x);
    layout.top = static_cast<uint8_t>(top + shift_y);
    layout.bottom = static_cast<uint8_t>(bottom + shift_y);
    scr_set_window(layout.left, layout.top, layout.right, layout.bottom);
}

uint8_t style_attribute(char style) {
    // Segment B000h is the monochrome text buffer, where colour attributes would not show as
    // intended.
    const bool mono = screen_state.video_segment == 0xB000;
    switch (style) {
    case 'H':
    case 'h': return mono ? 0x07 : 0x20;
    case 'N':
    case 'n': return mono ? 0x70 : 0x30;
    case 'W':
    case 'w': return mono ? 0x70 : 0x0E;
    default: return mono ? 0x0F : 0x4F;
    }
}

uint16_t cell_offset(int row, int column) {
    // Each cell takes two bytes, character and attribute: on an 80-column screen row 2, column 1
    // is at offset 160.
    return static_cast<uint16_t>(((row - 1) * screen_state.columns + (column - 1)) * 2);
}

// Copies the rectangle between the screen and the saved rectangle, row by
// row from the top, each row from left to right, character byte first.
void save_rectangle() {
    std::size_t i = 0;
    for (int r = layout.top; r <= layout.bottom; ++r) {
        for (int c = layout.left; c <= layout.right; ++c) {
            const uint16_t word = scr_load_word(cell_offset(r, c));
            layout.saved_rect[i++] = static_cast<uint8_t>(word & 0xFF);
            layout.saved_rect[i++] = static_cast<uint8_t>(word >> 8);
        }
    }
}

void restore_rectangle() {
    std::size_t i = 0;
    for (int r = layout.top; r <= layout.bottom; ++r) {
        for (int c = layout.left; c <= layout.right; ++c) {
            const uint16_t word =
                static_cast<uint16_t>(layout.saved_rect[i] | layout.saved_rect[i + 1] << 8);
            scr_store_word(cell_offset(r, c), word);
            i += 2;
        }
    }
}

void draw_box() {
    const int width = layout.rect_width;
    const int height = layout.rect_height;
    // place_box has made the box the current window, so clearing and all positions below are
    // relative to its top left corner.
    scr_clear();
    scr_goto(1, 1);
    scr_put_char(frame_top_left);
    for (int i = 0; i < width - 2; ++i) {
        scr_put_char(frame_horizontal);
    }
    scr_put_char(frame_top_right);
    for (int row = 2; row < height; ++row) {
        scr_goto(row, 1);
        scr_put_char(frame_vertical);
        scr_goto(row, width);
        scr_put_char(frame_vertical);
    }
    scr_goto(height, 1);
    scr_put_char(frame_bottom_left);
    for (int i = 0; i < width - 2; ++i) {
        scr_put_char(frame_horizontal);
    }
    // The corner does not advance, so the window does not scroll.
    scr_put_cell(frame_bottom_right);
    for (int i = 0; i < layout.line_count; ++i) {
        const uint8_t length = entry_length(i);
        if (length != 0) {
            const std::string_view text(reinterpret_cast<const char*>(entry_text(i)), length);
            // Line i goes to window row i + 2, under the frame. Column 1 lands on window column 5,
            // after the frame and three blanks, and the same margin remains on the right.
            scr_put_field(text, i + 2, entry_column(i) + 4, length + 2);
        }
    }
}

// The box's last line that holds "[Esc]" is where a click means Esc.
void tell_mouse_of_box() {
    for (int i = layout.line_count - 1; i >= 0; --i) {
        const std::string_view text(reinterpret_cast<const char*>(entry_text(i)), entry_length(i));
        if (text.find("[Esc]") != std::string_view::npos) {
            // Converts the window position used by draw_box to screen cells: window column entry +
            // 4 is screen column left + entry + 3. The clickable range covers the whole line, not
            // just the "[Esc]" in it.
            const int first = layout.left + entry_column(i) + 3;
            mouse_box_opened(layout.top + i + 1, first, first + static_cast<int>(text.size()) - 1);
            return;
        }
    }
    // With no such line the mouse code is still told of the box, with zeros for the range.
    mouse_box_opened(0, 0, 0);
}

void keep_screen_state() {
    layout.kept = {screen_state.window_top,   screen_state.window_left, screen_state.window_bottom,
                   screen_state.window_right, screen_state.offset,      screen_state.row,
                   screen_state.column,       screen_state.attribute};
}

void put_back_screen_state() {
    screen_state.window_top = layout.kept.window_top;
    screen_state.window_left = layout.kept.window_left;
    screen_state.window_bottom = layout.kept.window_bottom;
    screen_state.window_right = layout.kept.window_right;
    screen_state.offset = layout.kept.offset;
    screen_state.row = layout.kept.row;
    screen_state.column = layout.kept.column;
    screen_state.attribute = layout.kept.attribute;
}

// Decides where the line table lives and whether the rectangle can be saved;
// a save area too small for the whole rectangle cuts the box's lines so that
// it fits.
void fit_save_area(std::span<uint8_t> save_area) {
    layout.saved_rect = {};
    if (save_area.size() < msg_line_table_bytes) {
        return;
    }
    // Each row of the box needs two bytes for each of its inner_width + 8 cells. For width 20 that
    // is 56 bytes, so 560 bytes behind the line table hold 10 rows, or 8 lines and the two frame
    // rows.
    const std::size_t row_bytes = 2 * static_cast<std::size_t>(layout.inner_width + 8);
    const std::size_t rows = (save_area.size() - msg_line_table_bytes) / row_bytes;
    // Fewer than three rows leave no place for a text line between the frame rows. The box is then
    // shown in full, and msg_close has nothing to restore.
    if (rows < 3) {
        return;
    }
    layout.line_count = static_cast<uint16_t>(std::min<std::size_t>(layout.line_count, rows - 2));
    layout.saved_rect = save_area.subspan(msg_line_table_bytes);
}

} // namespace

void msg_show(std::string_view text, uint16_t length, char lead_in, char style,
              std::span<uint8_t> save_area) {
    keep_screen_state();
    layout.reader.lead_in = lead_in;
    layout.reader.text = text.substr(0, length);
    layout.line_table = save_area.size() >= msg_line_table_bytes
                            ? save_area.first(msg_line_table_bytes)
                            : std::span<uint8_t>(own_line_table);

    uint16_t n = 0;
    // A blank as lead-in skips the measuring pass. The text size then stands in for the counted
    // total, and the fields that pass would have set are reset by hand, since they may hold values
    // from the previous box.
    if (lead_in != ' ') {
        layout.pass = msg_pass::measuring;
        markup_parse(layout.reader, on_event);
        n = layout.total;
    } else {
        n = static_cast<uint16_t>(layout.reader.text.size());
        layout.breaks = 0;
        layout.has_title = 0;
        layout.has_bottom = 0;
        layout.title_width = 0;
        layout.bottom_width = 0;
        layout.longest_word = min_longest_word;
    }
    const uint16_t s = shape_rule(n, layout.has_title + layout.has_bottom, layout.breaks);
    // The title, the bottom line and the longest word should each fit on one line, so they can
    // raise the width from shape_rule, up to the table's line limit.
    layout.wrap_width = std::min<uint16_t>(
        std::max({s, layout.title_width, layout.bottom_width, layout.longest_word}),
        msg_max_line_length);

    layout.pass = msg_pass::layout;
    markup_parse(layout.reader, on_event);
    centre_lines();
    // This may reduce line_count, so it has to come before place_box, which derives the height
    // from it.
    fit_save_area(save_area);

    place_box();
    layout.rect_width = static_cast<uint16_t>(layout.right - layout.left + 1);
    layout.rect_height = static_cast<uint16_t>(layout.bottom - layout.top + 1);
    screen_state.attribute = style_attribute(style);
    // The cells must be saved after the position is known and before draw_box overwrites them.
    if (!layout.saved_rect.empty()) {
        save_rectangle();
    }
    draw_box();
    tell_mouse_of_box();

    put_back_screen_state();
    // An anchor serves one box only; the next one is centred unless msg_place is called again.
    layout.anchor_column = 0;
    layout.anchor_row = 0;
}

void msg_close() {
    mouse_box_closed();
    if (!layout.saved_rect.empty()) {
        restore_rectangle();
    }
}

void msg_place(std::string_view letters, int column, int row) {
    if (letters.size() > 2) {
        return;
    }
    layout.placement = {'\0', '\0', '\0'};
    for (std::size_t i = 0; i < letters.size(); ++i) {
        // Clearing bit 20h turns a lower-case letter into its capital: 's' (73h) becomes 'S'
        // (53h).
        layout.placement[i] = static_cast<char>(letters[i] & ~0x20);
    }
    // A column beyond the screen leaves the anchor as it was, though the letters have already been
    // replaced. The cast makes small negative values large, so -1 becomes 255 and is turned away
    // too.
    if (static_cast<uint8_t>(column) > screen_columns) {
        return;
    }
    layout.anchor_column = static_cast<uint8_t>(column);
    if (static_cast<uint8_t>(row) > screen_rows) {
        layout.anchor_column = 0;
    } else {
        layout.anchor_row = static_cast<uint8_t>(row);
    }
}

// Only the six parameter texts are used; the leading arguments are unnamed and ignored. The texts
// stay in force for later boxes until they are set again.
void msg_set_params(std::string_view, uint16_t, char, char, std::span<uint8_t>,
                    std::string_view param1, std::string_view param2, std::string_view param3,
                    std::string_view param4, std::string_view param5, std::string_view param6) {
    markup_set_params({param1, param2, param3, param4, param5, param6});
}
