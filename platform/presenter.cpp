/*
 * Mirrors a PC text screen on a terminal by appending escape sequences and glyphs to a string
 * passed in. The presenter record holds what the terminal is taken to show (cells, cursor, current
 * attribute), and drawing updates it so that later calls send only differences. present_frame
 * compares a whole video buffer with that record, while present_teletype follows single characters
 * and needs a known position, such as present_shell_start sets. A row and column of -1 mean
 * unknown and force the next move to be sent.
 */
#include "platform/presenter.h"

#include "platform/cp437.h"

#include <algorithm>

namespace {

// PC colour order (blue 1, green 2, cyan 3, red 4, ...) to ANSI order.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

// Terminal rows and columns count from 1, so row 2, column 5 goes out as ESC[3;6H.
void move_to(presenter& p, int row, int column, std::string& out) {
    if (p.row == row && p.column == column) {
        return;
    }
    out += "\x1b[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';
    p.row = row;
    p.column = column;
}

// With default_07 set, attribute 07h is a plain reset, which leaves the terminal's own colours
// instead of explicit white on black.
void set_attribute(presenter& p, uint8_t attribute, const presenter_caps& caps, std::string& out) {
    if (p.attribute != attribute) {
        out += caps.default_07 && attribute == 0x07 ? "\x1b[0m"
                                                    : attribute_sgr(attribute, caps.colour);
        p.attribute = attribute;
    }
}

uint16_t cell_at(const uint8_t* video, int index) {
    return static_cast<uint16_t>(video[index * 2 + 1] << 8 | video[index * 2]);
}

// The monochrome adapter shows nothing for a black-on-black cell.
bool invisible(uint8_t attribute, bool colour) {
    return !colour && (attribute & 0x77) == 0;
}

// Neighbouring cells need no cursor move, because each glyph advances p.column as it does the
// terminal. `shown` keeps the raw cell even when a blank was drawn for it, so present_frame's
// comparison stays exact.
void put_cell(presenter& p, int index, uint16_t cell, const presenter_caps& caps,
              std::string& out) {
    auto attribute = static_cast<uint8_t>(cell >> 8);
    auto ch = static_cast<uint8_t>(cell & 0xFF);
    move_to(p, index / video_columns, index % video_columns, out);
    set_attribute(p, attribute, caps, out);
    append_glyph(out, invisible(attribute, caps.colour) ? ' ' : ch, caps.utf8);
    p.shown[index] = cell;
    // After the last column the terminal's cursor waits to wrap: its position
    // is not to be trusted.
    if (++p.column == video_columns) {
        p.row = -1;
        p.column = -1;
    }
}

// Block for a tall cursor (the insert shape), underline for a short one.
int cursor_shape(const cursor_info& c) {
    return c.end_line - c.start_line + 1 > 2 ? 2 : 4;
}

bool cursor_hidden(const cursor_info& c) {
    return (c.start_line & 0x20) != 0 || c.row >= video_rows || c.column >= video_columns;
}

// The teletype's line feed on the terminal: down one row, keeping the column,
// the terminal scrolling at its bottom row. The terminal's own colours first,
// so that a scrolled-in line is blank in them.
void teletype_down(presenter& p, const presenter_caps& caps, std::string& out) {
    set_attribute(p, 0x07, caps, out);
    // The tty may turn a line feed into carriage return plus line feed, which does not matter at
    // column 0; elsewhere ESC D keeps the column. The literal is split because "D" would otherwise
    // be read as another hex digit of the escape.
    out += p.column == 0 ? "\n"
                         : "\x1b"
                           "D";
    if (++p.row < video_rows) {
        return;
    }
    p.row = video_rows - 1;
    // The new bottom line takes the attribute of the cell at the cursor, which must be read before
    // the fill overwrites that row.
    auto blank = static_cast<uint16_t>(
        (p.shown[static_cast<std::size_t>(p.row * video_columns + p.column)] & 0xFF00) | ' ');
    std::copy(p.shown.begin() + video_columns, p.shown.end(), p.shown.begin());
    std::fill(p.shown.end() - video_columns, p.shown.end(), blank);
}

} // namespace

std::string attribute_sgr(uint8_t attribute, bool colour) {
    // The leading 0 clears bold, underline, blink and reverse left by the previous attribute. In
    // colour, 1Fh gives "0;97;44", bright white on blue; in monochrome, 70h gives "0;7", reverse.
    std::string s = "\x1b[0";
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    if (colour) {
        s += fg < 8 ? ";3" : ";9";
        append_number(s, ansi_colour[fg & 7]);
        s += ";4";
        append_number(s, ansi_colour[bg]);
    } else {
        if (fg & 8) {
            s += ";1";
        }
        // Foreground 1 on black is the monochrome adapter's underline; the mask ignores brightness
        // and blink, so 09h is both bold and underlined.
        if ((attribute & 0x77) == 0x01) {
            s += ";4";
        }
        if (bg == 7) {
            s += ";7";
        }
    }
    if (attribute & 0x80) {
        s += ";5";
    }
    s += 'm';
    return s;
}

void append_glyph(std::string& out, uint8_t ch, bool utf8) {
    if (!utf8) {
        out += cp437_to_ascii(ch);
        return;
    }
    cp437_append_utf8(out, ch == 0xFF ? ' ' : ch);
}

void present_shell_start(presenter& p, const uint8_t* video, const cursor_info& cursor,
                         bool rows_agree) {
    p = presenter{};
    for (int i = 0; i < video_rows * video_columns; ++i) {
        p.shown[static_cast<std::size_t>(i)] = cell_at(video, i);
    }
    // The buffer is taken to be on the terminal already, so nothing is sent here and the next
    // frame draws only what has changed since.
    p.valid = true;
    p.shell = true;
    p.rows_agree = rows_agree;
    p.attribute = 0x07;
    p.row = p.cursor_row = std::min<int>(cursor.row, video_rows - 1);
    p.column = p.cursor_column = std::min<int>(cursor.column, video_columns - 1);
    p.cursor_known = true;
    p.cursor_visible = !cursor_hidden(cursor);
    p.cursor_shape = cursor_shape(cursor);
}

void present_teletype(presenter& p, uint16_t cell, const presenter_caps& caps, std::string& out) {
    auto ch = static_cast<uint8_t>(cell & 0xFF);
    auto attribute = static_cast<uint8_t>(cell >> 8);
    switch (ch) {
    case 0x07: out += '\a'; break;
    // Backspace only moves left; the cell keeps its character, and at column 0 nothing happens.
    case 0x08:
        if (p.column > 0) {
            out += '\b';
            --p.column;
        }
        break;
    case 0x0D:
        out += '\r';
        p.column = 0;
        break;
    case 0x0A: teletype_down(p, caps, out); break;
    default:
        set_attribute(p, attribute, caps, out);
        append_glyph(out, invisible(attribute, caps.colour) ? ' ' : ch, caps.utf8);
        p.shown[static_cast<std::size_t>(p.row * video_columns + p.column)] = cell;
        // The teletype moves to the next row at once; the terminal would wait
        // for the next character and wrap differently before a line break.
        if (++p.column == video_columns) {
            // The carriage return cancels the terminal's pending wrap, and column 0 lets
            // teletype_down send a plain line feed.
            out += '\r';
            p.column = 0;
            teletype_down(p, caps, out);
        }
        break;
    }
    p.cursor_row = p.row;
    p.cursor_column = p.column;
}

void present_frame(presenter& p, const uint8_t* video, const cursor_info& cursor,
                   const presenter_caps& caps, std::string& out) {
    // Without the terminal's rows nothing can be drawn in place over the
    // user's lines; the buffer is shown when the program clears the screen.
    if (p.shell && !p.rows_agree) {
        return;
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
    for (int i = 0; i < video_rows * video_columns; ++i) {
        uint16_t cell = cell_at(video, i);
        if (repaint || p.shown[i] != cell) {
            put_cell(p, i, cell, caps, out);
        }
    }
    p.valid = true;
    bool cells_changed = out.size() != cells_begin;
    bool hidden = cursor_hidden(cursor);
    int shape = cursor_shape(cursor);
    // `hidden == p.cursor_visible` holds exactly when visibility flips. Position and shape count
    // only for a cursor that will be seen.
    bool cursor_changed =
        !p.cursor_known || hidden == p.cursor_visible ||
        (!hidden && (p.cursor_row != cursor.row || p.cursor_column != cursor.column ||
                     (caps.cursor_shapes && p.cursor_shape != shape)));
    if (!cells_changed && !cursor_changed) {
        // Drops the hide sequence added above, so an unchanged frame sends nothing.
        out.resize(cells_start);
        return;
    }
    if (!hidden) {
        // Drawing cells moved the terminal's cursor, so it is put back even when the program's
        // cursor has not moved.
        move_to(p, cursor.row, cursor.column, out);
        if (caps.cursor_shapes && p.cursor_shape != shape) {
            out += "\x1b[";
            append_number(out, shape);
            out += " q";
            p.cursor_shape = shape;
        }
        out += "\x1b[?25h";
    } else if (!hide_while_drawing) {
        out += "\x1b[?25l";
    }
    p.cursor_visible = !hidden;
    p.cursor_known = true;
    p.cursor_row = cursor.row;
    p.cursor_column = cursor.column;
}

void present_final_cursor(presenter& p, const cursor_info& cursor, std::string& out) {
    if (!p.valid || p.asked_to_enlarge || (p.shell && !p.rows_agree)) {
        return;
    }
    // Clamped because a hidden cursor may be parked outside the screen.
    move_to(p, std::min<int>(cursor.row, video_rows - 1),
            std::min<int>(cursor.column, video_columns - 1), out);
}

void present_enlarge_request(presenter& p, std::string& out) {
    if (p.asked_to_enlarge) {
        return;
    }
    out += "\x1b[0m\x1b[H\x1b[2J\x1b[?25lPlease make the terminal at least 80 x 25 characters.";
    // Clearing `valid` makes the next frame that is drawn a full repaint, which covers this
    // message and resets asked_to_enlarge; until then the early return keeps it from being sent
    // again.
    p.valid = false;
    p.attribute = -1;
    p.row = p.column = -1;
    p.cursor_known = false;
    p.asked_to_enlarge = true;
}
