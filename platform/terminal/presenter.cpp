#include "platform/terminal/presenter.h"

#include "platform/terminal/presenter_moves.h"

#include <algorithm>

namespace {

constexpr int screen_cells = video_rows * video_columns;

// Blank runs shorter than this go out as blanks.
constexpr int shortest_erase = 6;

bool blank(uint16_t cell) {
    auto ch = static_cast<uint8_t>(cell & 0xFF);
    return ch == ' ' || ch == 0 || ch == 0xFF;
}

uint32_t* row_of(presenter& p, int row) {
    return p.shown.data() + row * video_columns;
}

// The row's cells as the terminal shows them, for rewriting on the way
// where that is allowed.
const uint32_t* known_row(presenter& p, int row) {
    return rules_of(p).rewrites_on_the_way ? row_of(p, row) : nullptr;
}

void put_cell(presenter& p, int index, uint16_t cell, const terminal_capabilities& caps,
              std::string& out) {
    int row = index / video_columns;
    move_to(p, row, index % video_columns, known_row(p, row), caps, out);
    set_attribute(p, static_cast<uint8_t>(cell >> 8), caps, out);
    append_cell_glyph(out, cell, caps);
    p.shown[static_cast<std::size_t>(index)] = cell;
    // After the last column the terminal's cursor waits to wrap (column 80
    // here): only a carriage return or an absolute move leaves it surely.
    if (++p.column == video_columns && !rules_of(p).knows_wrap_position) {
        p.row = -1;
        p.column = -1;
    }
}

// A fresh picture: a reset and one erase of the whole terminal, in the
// attribute of most of the picture's blanks when an erase can give it.
void clear_for_repaint(presenter& p, const uint8_t* video, const terminal_capabilities& caps,
                       std::string& out) {
    std::array<int, 256> blanks{};
    for (int i = 0; i < screen_cells; ++i) {
        uint16_t cell = cell_at(video, i);
        if (blank(cell)) {
            ++blanks[cell >> 8];
        }
    }
    int best = -1;
    for (int a = 0; a < 256; ++a) {
        if (erase_gives(static_cast<uint8_t>(a), caps) && (best < 0 || blanks[a] > blanks[best])) {
            best = a;
        }
    }
    uint32_t fill = unknown_cell;
    p.attribute = -1;
    // Around a centred picture the terminal keeps its own colours.
    if (best >= 0 && view_exact(p.view)) {
        set_attribute(p, static_cast<uint8_t>(best), caps, out);
        fill = static_cast<uint32_t>(best << 8 | ' ');
    } else {
        out += "\x1b[0m";
    }
    out += "\x1b[H\x1b[2J";
    p.shown.fill(fill);
    // The terminal's home is the picture's only where the picture fills it.
    bool home = view_left(p.view) == 0 && view_top(p.view) == 0 && p.view.first_row == 0;
    p.row = p.column = home ? 0 : -1;
}

void append_csi(std::string& out, int n, char final) {
    out += "\x1b[";
    append_number(out, n);
    out += final;
}

// The terminal moves whole rows: worth it when the cells of those rows
// outside the scrolled rectangle mostly stay as they are (a frame's sides).
bool whole_rows_fit(const presenter& p, const video_scroll& s) {
    int changed = 0;
    int height = s.bottom - s.top + 1;
    for (int r = s.top; r + s.lines <= s.bottom; ++r) {
        int from = s.up ? r + s.lines : r;
        int to = s.up ? r : r + s.lines;
        for (int c = 0; c < video_columns; ++c) {
            if ((c < s.left || c > s.right) &&
                p.shown[static_cast<std::size_t>(from * video_columns + c)] !=
                    p.shown[static_cast<std::size_t>(to * video_columns + c)]) {
                ++changed;
            }
        }
    }
    return changed * 4 < (height - s.lines) * (s.right - s.left + 1);
}

// The terminal scrolls rows top to bottom as the BIOS scrolled the rectangle.
bool scroll_rows(presenter& p, const video_scroll& s, const terminal_capabilities& caps,
                 std::string& out) {
    int n = s.lines;
    if (caps.terminal.scroll_region) {
        out += "\x1b[";
        append_number(out, s.top + 1);
        out += ';';
        append_number(out, s.bottom + 1);
        out += 'r';
        append_csi(out, n, s.up ? 'S' : 'T');
        out += "\x1b[r";
    } else if (caps.terminal.insert_delete_lines) {
        int gone = s.up ? s.top : s.bottom - n + 1;
        int opened = s.up ? s.bottom - n + 1 : s.top;
        move_to(p, gone, 0, nullptr, caps, out);
        append_csi(out, n, 'M');
        p.row = p.column = -1;
        move_to(p, opened, 0, nullptr, caps, out);
        append_csi(out, n, 'L');
    } else {
        return false;
    }
    p.row = p.column = -1;
    return true;
}

void apply_scroll(presenter& p, const video_scroll& s, const terminal_capabilities& caps,
                  std::string& out) {
    int height = s.bottom - s.top + 1;
    bool fills = erase_gives(s.attribute, caps);
    uint32_t fill = fills ? static_cast<uint32_t>(s.attribute << 8 | ' ') : unknown_cell;
    if (s.lines >= height) {
        // The whole screen blanked in one attribute: one erase.
        if (fills && height == video_rows && s.left == 0 && s.right == video_columns - 1) {
            set_attribute(p, s.attribute, caps, out);
            out += "\x1b[H\x1b[2J";
            p.row = p.column = 0;
            p.shown.fill(fill);
        }
        return;
    }
    if (!whole_rows_fit(p, s)) {
        return;
    }
    if (fills) {
        set_attribute(p, s.attribute, caps, out);
    }
    if (!scroll_rows(p, s, caps, out)) {
        return;
    }
    auto first = p.shown.begin() + s.top * video_columns;
    auto last = p.shown.begin() + (s.bottom + 1) * video_columns;
    std::ptrdiff_t moved = s.lines * video_columns;
    if (s.up) {
        std::copy(first + moved, last, first);
        std::fill(last - moved, last, fill);
    } else {
        std::copy_backward(first, last - moved, last);
        std::fill(first, first + moved, fill);
    }
}

// Cells from `column` on that equal the cell there; stops at the row's end.
int run_length(const uint8_t* video, int row, int column) {
    int start = row * video_columns + column;
    uint16_t cell = cell_at(video, start);
    int n = 1;
    while (column + n < video_columns && cell_at(video, start + n) == cell) {
        ++n;
    }
    return n;
}

// Blanks from `column` on as one erase: EL when they reach the end of the
// row, else ECH over the first `changed` of the `length`.
bool erase_run(presenter& p, const uint8_t* video, int row, int column, int length, int changed,
               const terminal_capabilities& caps, std::string& out) {
    uint16_t cell = cell_at(video, row * video_columns + column);
    auto attribute = static_cast<uint8_t>(cell >> 8);
    if (!blank(cell) || !erase_gives(attribute, caps)) {
        return false;
    }
    bool to_end = column + length == video_columns && caps.terminal.erase_line && changed > 2 &&
                  p.view.columns == video_columns;
    if (!to_end && (changed < shortest_erase || !caps.terminal.erase_chars)) {
        return false;
    }
    length = to_end ? length : changed;
    move_to(p, row, column, row_of(p, row), caps, out);
    set_attribute(p, attribute, caps, out);
    if (to_end) {
        out += "\x1b[K";
    } else {
        append_csi(out, length, 'X');
    }
    std::fill_n(row_of(p, row) + column, length, static_cast<uint32_t>(attribute << 8 | ' '));
    return true;
}

// A run of one character in one attribute as the character and a repeat.
bool repeat_run(presenter& p, const uint8_t* video, int row, int column, int length,
                const terminal_capabilities& caps, std::string& out) {
    uint16_t cell = cell_at(video, row * video_columns + column);
    std::string glyph;
    append_cell_glyph(glyph, cell, caps);
    std::string repeat = "\x1b[";
    append_number(repeat, length - 1);
    repeat += 'b';
    // A UTF-8 character only where the terminal has shown it repeats one:
    // some that claim REP (tmux as xterm-256color) ignore it after one.
    if (!caps.terminal.repeat_char || (glyph.size() != 1 && !caps.repeat_utf8) ||
        static_cast<std::size_t>(length - 1) <= repeat.size() + 2) {
        return false;
    }
    put_cell(p, row * video_columns + column, cell, caps, out);
    out += repeat;
    std::fill_n(row_of(p, row) + column, length, cell);
    p.column = column + length;
    // Some terminals (libvterm) leave a repeat that stops at the last column
    // waiting to wrap, as if it had filled it: the position is not trusted.
    if (p.column >= video_columns - 1) {
        p.row = p.column = -1;
    }
    return true;
}

void draw_row(presenter& p, const uint8_t* video, int row, const terminal_capabilities& caps,
              std::string& out) {
    if (!view_shows_row(p.view, row)) {
        return;
    }
    const uint32_t* shown = row_of(p, row);
    for (int c = 0; c < video_columns;) {
        uint16_t cell = cell_at(video, row * video_columns + c);
        if (shown[c] == cell) {
            ++c;
            continue;
        }
        int length = run_length(video, row, c);
        int changed = length;
        while (shown[c + changed - 1] == cell) {
            --changed;
        }
        if (rules_of(p).erases_and_repeats &&
            (erase_run(p, video, row, c, length, changed, caps, out) ||
             repeat_run(p, video, row, c, changed, caps, out))) {
            c += length;
            continue;
        }
        put_cell(p, row * video_columns + c, cell, caps, out);
        ++c;
    }
}

// The cursor after the cells: it was hidden while they were drawn (or
// already), so only a visible one needs sending.
void present_cursor(presenter& p, const cursor_info& cursor, const terminal_capabilities& caps,
                    std::string& out) {
    bool hidden = cursor_hidden(cursor) || !view_shows_row(p.view, cursor.row);
    int shape = cursor_shape(cursor);
    if (!hidden) {
        int row = cursor.row;
        move_to(p, row, cursor.column, known_row(p, row), caps, out);
        if (caps.cursor_shapes && p.cursor_shape != shape) {
            out += "\x1b[";
            append_number(out, shape);
            out += " q";
            p.cursor_shape = shape;
            p.shape_sent = true;
        }
        out += "\x1b[?25h";
    }
    p.cursor_visible = !hidden;
    p.cursor_known = true;
    p.cursor_row = cursor.row;
    p.cursor_column = cursor.column;
}

// Whether the cursor shown is not `cursor`: placed, shown or hidden, or shaped otherwise.
bool cursor_changed(const presenter& p, const cursor_info& cursor,
                    const terminal_capabilities& caps) {
    bool hidden = cursor_hidden(cursor) || !view_shows_row(p.view, cursor.row);
    return !p.cursor_known || hidden == p.cursor_visible ||
           (!hidden && (p.cursor_row != cursor.row || p.cursor_column != cursor.column ||
                        (caps.cursor_shapes && p.cursor_shape != cursor_shape(cursor))));
}

// Line characters side by side stay in the alternate set: the switch out
// and back in between them is dropped from what the frame sent from `from`.
void join_line_drawing(std::string& out, std::size_t from, const terminal_capabilities& caps) {
    if (caps.utf8 || caps.lines.on.empty() || caps.lines.off.empty()) {
        return;
    }
    const std::string between = caps.lines.off + caps.lines.on;
    std::size_t write = from;
    for (std::size_t read = from; read < out.size();) {
        if (out.compare(read, between.size(), between) == 0) {
            read += between.size();
            continue;
        }
        out[write++] = out[read++];
    }
    out.resize(write);
}

} // namespace

void present_frame(presenter& p, const uint8_t* video, const cursor_info& cursor,
                   const terminal_capabilities& caps, std::string& out,
                   std::span<const video_scroll> scrolls) {
    // Otherwise the buffer is shown when the program clears the screen.
    const drawing_rules rules = rules_of(p);
    if (!rules.draws_in_place) {
        return;
    }
    p.view.first_row = view_first_row(p.view, cursor);
    if (p.view != p.drawn_view) {
        p.valid = false;
        p.drawn_view = p.view;
    }
    bool repaint = !p.valid;
    if (repaint) {
        p.attribute = -1;
        p.row = p.column = -1;
        p.cursor_known = false;
        p.asked_to_enlarge = false;
    }
    bool hide_while_drawing = p.cursor_visible || !p.cursor_known;
    std::size_t cells_start = out.size();
    if (hide_while_drawing) {
        out += "\x1b[?25l";
    }
    std::size_t cells_begin = out.size();
    if (repaint) {
        clear_for_repaint(p, video, caps, out);
    } else if (rules.scrolls && view_exact(p.view)) {
        for (const video_scroll& s : scrolls) {
            apply_scroll(p, s, caps, out);
        }
    }
    for (int row = 0; row < video_rows; ++row) {
        draw_row(p, video, row, caps, out);
    }
    p.valid = true;
    bool cells_changed = out.size() != cells_begin;
    if (!cells_changed && !cursor_changed(p, cursor, caps)) {
        out.resize(cells_start);
        return;
    }
    join_line_drawing(out, cells_begin, caps);
    present_cursor(p, cursor, caps, out);
}

bool present_frame_pending(const presenter& p, const uint8_t* video, const cursor_info& cursor,
                           const terminal_capabilities& caps) {
    if (!p.valid || p.view != p.drawn_view) {
        return true;
    }
    for (int i = 0; i < screen_cells; ++i) {
        if (p.shown[static_cast<std::size_t>(i)] != cell_at(video, i)) {
            return true;
        }
    }
    return cursor_changed(p, cursor, caps);
}

int view_first_row(const presenter_view& v, const cursor_info& cursor) {
    bool on_last_row = !cursor_hidden(cursor) && cursor.row == video_rows - 1;
    return v.rows == video_rows - 1 && on_last_row ? 1 : 0;
}

bool view_cell_at(const presenter_view& v, int& row, int& column) {
    int r = row - 1 - view_top(v) + v.first_row;
    int c = column - 1 - view_left(v);
    if (!view_fits(v) || c < 0 || c >= video_columns || !view_shows_row(v, r)) {
        return false;
    }
    row = r + 1;
    column = c + 1;
    return true;
}

std::string enlarge_request_text(int columns, int rows) {
    const std::string words = "Please make the terminal at least 80 x 24 characters (it is now " +
                              std::to_string(columns) + " x " + std::to_string(rows) +
                              "). Press Ctrl-C to leave the program.";
    // Word by word into lines of the terminal's width.
    std::string text;
    std::size_t line = 0;
    std::size_t start = 0;
    while (start < words.size()) {
        std::size_t end = words.find(' ', start);
        end = end == std::string::npos ? words.size() : end;
        std::size_t length = end - start;
        if (line > 0 && line + 1 + length > static_cast<std::size_t>(columns)) {
            text += "\r\n";
            line = 0;
        } else if (line > 0) {
            text += ' ';
            ++line;
        }
        text.append(words, start, length);
        line += length;
        start = end + 1;
    }
    return text;
}

void present_enlarge_request(presenter& p, std::string& out) {
    if (p.asked_to_enlarge && p.drawn_view == p.view) {
        return;
    }
    out += "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
    out += enlarge_request_text(p.view.columns, p.view.rows);
    p.drawn_view = p.view;
    p.valid = false;
    p.attribute = -1;
    p.row = p.column = -1;
    p.cursor_known = false;
    p.asked_to_enlarge = true;
}
