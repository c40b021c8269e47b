#include "platform/presenter.h"

#include "platform/cp437.h"

namespace {

// PC colour order (blue 1, green 2, cyan 3, red 4, ...) to ANSI order.
constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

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

void set_attribute(presenter& p, uint8_t attribute, bool colour, std::string& out) {
    if (p.attribute != attribute) {
        out += attribute_sgr(attribute, colour);
        p.attribute = attribute;
    }
}

// The monochrome adapter shows nothing for a black-on-black cell.
bool invisible(uint8_t attribute, bool colour) {
    return !colour && (attribute & 0x77) == 0;
}

void put_cell(presenter& p, int index, uint16_t cell, const presenter_caps& caps,
              std::string& out) {
    auto attribute = static_cast<uint8_t>(cell >> 8);
    auto ch = static_cast<uint8_t>(cell & 0xFF);
    move_to(p, index / video_columns, index % video_columns, out);
    set_attribute(p, attribute, caps.colour, out);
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

} // namespace

std::string attribute_sgr(uint8_t attribute, bool colour) {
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

void present_frame(presenter& p, const uint8_t* video, const cursor_info& cursor,
                   const presenter_caps& caps, std::string& out) {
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
        auto cell = static_cast<uint16_t>(video[i * 2 + 1] << 8 | video[i * 2]);
        if (repaint || p.shown[i] != cell) {
            put_cell(p, i, cell, caps, out);
        }
    }
    p.valid = true;
    bool cells_changed = out.size() != cells_begin;
    bool hidden = cursor_hidden(cursor);
    int shape = cursor_shape(cursor);
    bool cursor_changed =
        !p.cursor_known || hidden == p.cursor_visible ||
        (!hidden && (p.cursor_row != cursor.row || p.cursor_column != cursor.column ||
                     (caps.cursor_shapes && p.cursor_shape != shape)));
    if (!cells_changed && !cursor_changed) {
        out.resize(cells_start);
        return;
    }
    if (!hidden) {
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

void present_enlarge_request(presenter& p, std::string& out) {
    if (p.asked_to_enlarge) {
        return;
    }
    out += "\x1b[0m\x1b[H\x1b[2J\x1b[?25lPlease make the terminal at least 80 x 25 characters.";
    p.valid = false;
    p.attribute = -1;
    p.row = p.column = -1;
    p.cursor_known = false;
    p.asked_to_enlarge = true;
}
