#include "platform/terminal/presenter.h"

#include "platform/terminal/presenter_moves.h"

#include <algorithm>
#include <array>

namespace {

// The teletype's line feed on the terminal: down one row, keeping the column,
// the terminal scrolling at its bottom row. The terminal's own colours first,
// so that a scrolled-in line is blank in them.
void teletype_down(presenter& p, const terminal_capabilities& caps, std::string& out) {
    set_attribute(p, 0x07, caps, out);
    out += p.column == 0 ? "\n"
                         : "\x1b"
                           "D";
    if (++p.row < video_rows) {
        return;
    }
    p.row = video_rows - 1;
    auto blank = static_cast<uint16_t>(
        (p.shown[static_cast<std::size_t>(p.row * video_columns + p.column)] & 0xFF00) | ' ');
    std::copy(p.shown.begin() + video_columns, p.shown.end(), p.shown.begin());
    std::fill(p.shown.end() - video_columns, p.shown.end(), blank);
}

} // namespace

void present_shell_start(presenter& p, const uint8_t* video, const cursor_info& cursor,
                         bool rows_agree) {
    const presenter_view view = p.view;
    p = presenter{};
    p.view = p.drawn_view = view;
    for (int i = 0; i < video_rows * video_columns; ++i) {
        p.shown[static_cast<std::size_t>(i)] = cell_at(video, i);
    }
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

void present_teletype(presenter& p, uint16_t cell, const terminal_capabilities& caps,
                      std::string& out) {
    auto ch = static_cast<uint8_t>(cell & 0xFF);
    auto attribute = static_cast<uint8_t>(cell >> 8);
    switch (ch) {
    case 0x07: out += '\a'; break;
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
        append_cell_glyph(out, cell, caps);
        p.shown[static_cast<std::size_t>(p.row * video_columns + p.column)] = cell;
        // The teletype moves to the next row at once; the terminal would wait
        // for the next character and wrap differently before a line break.
        if (++p.column == video_columns) {
            out += '\r';
            p.column = 0;
            teletype_down(p, caps, out);
        }
        break;
    }
    p.cursor_row = p.row;
    p.cursor_column = p.column;
}

void present_final_cursor(presenter& p, const cursor_info& cursor, std::string& out) {
    if (!p.valid || p.asked_to_enlarge || !rules_of(p).draws_in_place) {
        return;
    }
    int row = std::min<int>(cursor.row, video_rows - 1);
    if (!view_shows_row(p.view, row)) {
        return;
    }
    move_to(p, row, std::min<int>(cursor.column, video_columns - 1), nullptr,
            terminal_capabilities{}, out);
    // Beside a centred picture, what follows starts at the terminal's left edge.
    if (view_left(p.view) > 0) {
        out += '\r';
    }
}

void present_as_text(const uint8_t* video, const cursor_info& cursor,
                     const terminal_capabilities& caps, std::string& out) {
    // What follows comes on the cursor's row, as after the picture.
    int last_row = std::min<int>(cursor.row, video_rows) - 1;
    std::array<int, video_rows> ends{};
    for (int row = 0; row < video_rows; ++row) {
        for (int c = video_columns; c > 0; --c) {
            auto ch = static_cast<uint8_t>(cell_at(video, row * video_columns + c - 1) & 0xFF);
            if (ch != ' ' && ch != 0 && ch != 0xFF) {
                ends[static_cast<std::size_t>(row)] = c;
                last_row = std::max(last_row, row);
                break;
            }
        }
    }
    out += "\x1b[0m\x1b[H\x1b[2J";
    for (int row = 0; row <= last_row; ++row) {
        for (int c = 0; c < ends[static_cast<std::size_t>(row)]; ++c) {
            append_glyph(out, static_cast<uint8_t>(cell_at(video, row * video_columns + c) & 0xFF),
                         caps.utf8);
        }
        out += "\r\n";
    }
    out += "\x1b[?25h";
}
