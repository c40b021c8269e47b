/*
 * Writes character and attribute words straight into video memory, inside a window kept in
 * screen_state. scr_set_window chooses the segment, synchronisation and row length; scr_goto turns
 * a window position into a byte offset from them; the put functions store at that offset and
 * advance it. Scrolling and clearing go through the BIOS instead, with the same corners and
 * attribute.
 */
#include "lib/screen/screen.h"
#include "lib/screen/decimal.h"

#include "platform/machine/video.h"

screen_state_fields screen_state;

namespace {

// The word for a character in the current attribute.
uint16_t cell_word(uint8_t ch) {
    // Attribute 1Fh with 'A' (41h) gives 1F41h.
    return static_cast<uint16_t>(screen_state.attribute << 8 | ch);
}

} // namespace

void scr_store_word(uint16_t offset, uint16_t word) {
    uint8_t* video = video_memory(screen_state.video_segment);
    // The last accepted offset still leaves room for the attribute byte that follows the
    // character.
    if (!video || offset > video_buffer_bytes - 2) {
        return;
    }
    if (screen_state.retrace_port != 0) {
        video_retrace_wait();
    }
    video[offset] = static_cast<uint8_t>(word & 0xFF);
    video[offset + 1] = static_cast<uint8_t>(word >> 8);
    video_memory_written();
}

uint16_t scr_load_word(uint16_t offset) {
    const uint8_t* video = video_memory(screen_state.video_segment);
    if (!video || offset > video_buffer_bytes - 2) {
        return 0;
    }
    if (screen_state.retrace_port != 0) {
        video_retrace_wait();
    }
    return static_cast<uint16_t>(video[offset + 1] << 8 | video[offset]);
}

void scr_set_window(int left, int top, int right, int bottom) {
    // A corner of 0 wraps to 255. The stored offset is not recomputed here, so call scr_goto
    // before writing in the new window.
    screen_state.window_left = static_cast<uint8_t>(left - 1);
    screen_state.window_top = static_cast<uint8_t>(top - 1);
    screen_state.window_right = static_cast<uint8_t>(right - 1);
    screen_state.window_bottom = static_cast<uint8_t>(bottom - 1);
    video_mode_info mode = bios_get_mode();
    screen_state.columns = mode.columns;
    if (mode.mode == 7) {
        screen_state.video_segment = 0xB000;
        screen_state.retrace_port = 0;
    } else {
        screen_state.video_segment = 0xB800;
        screen_state.retrace_port = 0x3DA;
    }
}

void scr_goto(int row, int column) {
    int screen_row = screen_state.window_top + row;
    int screen_column = screen_state.window_left + column;
    // Window edges are 0-based and positions 1-based, hence the + 1. In a full-screen window, (25,
    // 81) becomes row 26, column 1, then row 25 after one scroll, with offset 24 * 80 * 2 = 3840.
    if (screen_column > screen_state.window_right + 1) {
        ++screen_row;
        screen_column = screen_state.window_left + 1;
    }
    if (screen_row > screen_state.window_bottom + 1) {
        screen_row = screen_state.window_bottom + 1;
        scr_scroll_up();
    }
    screen_state.row = static_cast<uint8_t>(screen_row);
    screen_state.column = static_cast<uint8_t>(screen_column);
    screen_state.offset =
        static_cast<uint16_t>(((screen_row - 1) * screen_state.columns + (screen_column - 1)) * 2);
}

void scr_put_cell(uint8_t ch) {
    scr_store_word(screen_state.offset, cell_word(ch));
}

void scr_put_char(uint8_t ch) {
    scr_put_cell(ch);
    // The column can stop one past the right edge: with window_right 79 it goes from 80 to 81 and
    // stays there, so further characters overwrite that same cell until scr_goto is called.
    if (screen_state.column <= screen_state.window_right + 1) {
        ++screen_state.column;
        screen_state.offset = static_cast<uint16_t>(screen_state.offset + 2);
    }
}

void scr_put_string(std::string_view text) {
    for (char c : text) {
        if (c == '\0') {
            break;
        }
        scr_put_char(static_cast<uint8_t>(c));
    }
}

void scr_put_number(uint16_t value) {
    // The view points into the temporary decimal_text, which lives until this call ends; do not
    // keep the view in a variable.
    scr_put_string(decimal(value).view());
}

void scr_put_field(std::string_view text, int row, int column, int width) {
    scr_goto(row, column);
    // Width 12 gives 10 cells and width 2 gives none, while width 1 wraps to 255.
    unsigned n = static_cast<unsigned>(width - 2) & 0xFF;
    std::size_t length = text.find('\0');
    if (length == std::string_view::npos) {
        length = text.size();
    }
    for (unsigned i = 0; i < n; ++i) {
        uint8_t ch = i < length ? static_cast<uint8_t>(text[i]) : ' ';
        // Stored directly rather than through scr_put_char, so the window's right edge does not
        // stop the offset and row and column stay put.
        scr_store_word(screen_state.offset, cell_word(ch));
        screen_state.offset = static_cast<uint16_t>(screen_state.offset + 2);
    }
}

void scr_scroll_up() {
    bios_scroll_up(1, screen_state.attribute, screen_state.window_top, screen_state.window_left,
                   screen_state.window_bottom, screen_state.window_right);
}

void scr_scroll_down() {
    bios_scroll_down(1, screen_state.attribute, screen_state.window_top, screen_state.window_left,
                     screen_state.window_bottom, screen_state.window_right);
}

void scr_clear() {
    // A line count of 0 makes the BIOS scroll blank the whole rectangle.
    bios_scroll_up(0, screen_state.attribute, screen_state.window_top, screen_state.window_left,
                   screen_state.window_bottom, screen_state.window_right);
}
