/*
 * Drives the text screen through BIOS video calls. The colour lives in screen_state.attribute:
 * vid_set_attr and vid_take_start_attr store it, and vid_put_char and vid_clear_screen read it
 * when they write. vid_put_string and vid_put_number pass each character through vid_put_char, so
 * brk_check runs every time, while con_write goes straight to the teletype. vid_set_mode asks
 * vid_mode_supported first, which probes the hardware when the BIOS gives no functionality table.
 */
#include "lib/screen/video.h"

#include "lib/screen/breaks.h"
#include "lib/screen/decimal.h"
#include "lib/screen/screen.h"
#include "platform/machine/video.h"
#include "platform/terminal/terminal.h"

namespace {

bool is_graphics_mode(uint8_t mode) {
    return mode >= 4 && mode != 7;
}

// Without the functionality table: what the adapters of the time tell.
int mode_supported_by_probing(uint8_t mode) {
    if (mode > 0x10 || (mode >= 8 && mode <= 0x0C)) {
        return 0;
    }
    if (mode >= 0x0D) {
        return bios_ega_present() ? 1 : 0;
    }
    // The active mode shows which adapter is running. Modes of the other kind count as supported
    // only if memory answers at that adapter's segment.
    if (vid_get_mode() == 7) {
        return mode == 7 ? 1 : (bios_memory_probe(0xB800, 0x1FFE) ? 1 : 0);
    }
    return mode != 7 ? 1 : (bios_memory_probe(0xB000, 0x0FFE) ? 1 : 0);
}

} // namespace

void vid_set_attr(int foreground, int background) {
    screen_state.attribute = static_cast<uint8_t>(background * 16 + foreground);
}

void vid_clear_screen() {
    video_mode_info mode = bios_get_mode();
    uint8_t attribute = is_graphics_mode(mode.mode) ? 0 : screen_state.attribute;
    // A line count of 0 makes the BIOS blank the whole window instead of scrolling it.
    bios_scroll_up(0, attribute, 0, 0, 24, static_cast<uint8_t>(mode.columns - 1));
}

int vid_set_cursor(int row, int column) {
    bios_set_cursor_position(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
    return 0;
}

uint16_t vid_get_cursor() {
    cursor_info c = bios_get_cursor();
    // The BIOS counts from 0, so its row 24, column 79 becomes 1950h, meaning row 25, column 80.
    return static_cast<uint16_t>((c.row + 1) << 8 | (c.column + 1));
}

uint16_t vid_get_cursor_shape() {
    cursor_info c = bios_get_cursor();
    return static_cast<uint16_t>(c.start_line << 8 | c.end_line);
}

void vid_set_cursor_shape(uint8_t start, uint8_t end) {
    bios_set_cursor_type(start, end);
}

void vid_hide_cursor() {
    cursor_info c = bios_get_cursor();
    bios_set_cursor_type(static_cast<uint8_t>(c.start_line | 0x20), c.end_line);
}

void vid_show_cursor() {
    cursor_info c = bios_get_cursor();
    bios_set_cursor_type(c.start_line & 0x1F, c.end_line & 0x1F);
}

bool vid_picture_shown() {
    return terminal_picture_shown();
}

int vid_put_char(uint8_t c) {
    brk_check();
    if (c == 0x0A) {
        // Recurses once only, since a carriage return does not enter this branch.
        vid_put_char(0x0D);
    }
    // The teletype call takes no text attribute, so the cell is coloured first and the teletype
    // then rewrites the character and advances. The four control codes skip this step, or they
    // would appear as glyphs.
    if (c != 0x08 && c != 0x0D && c != 0x0A && c != 0x07) {
        bios_write_char_attr(c, screen_state.attribute, 1);
    }
    bios_teletype(c);
    return c;
}

int vid_put_string(std::string_view text) {
    int n = 0;
    for (char c : text) {
        if (c == '\0') {
            break;
        }
        vid_put_char(static_cast<uint8_t>(c));
        ++n;
    }
    return n;
}

int vid_replace_char(uint8_t c) {
    brk_check();
    bios_write_char(c, 1);
    return c;
}

uint8_t vid_read_attr() {
    return static_cast<uint8_t>(bios_read_char_attr() >> 8);
}

uint8_t vid_get_mode() {
    return bios_get_mode().mode;
}

int vid_mode_supported(uint8_t mode) {
    video_functionality info{};
    if (!bios_functionality_info(info)) {
        return mode_supported_by_probing(mode);
    }
    // The table's mode bits cover modes 00h to 13h.
    if (mode > 0x13) {
        return 0;
    }
    // One bit per mode: 13h is bit 3 of byte 2.
    return (info.static_table[mode / 8] >> (mode % 8)) & 1;
}

int vid_set_mode(uint8_t mode) {
    if (!vid_mode_supported(mode)) {
        return 0;
    }
    uint8_t current = vid_get_mode();
    uint8_t equipment = bios_data_read(0x10);
    if (current == 7 && mode != 7) {
        equipment &= static_cast<uint8_t>(~0x20);
    } else if (current != 7 && mode == 7) {
        equipment |= 0x30;
    }
    // Must precede the mode set, because the BIOS consults these equipment bits; bits 4 and 5 both
    // set mean a monochrome display.
    bios_data_write(0x10, equipment);
    bios_set_mode(mode);
    return 1;
}

void con_write(std::string_view text) {
    for (char c : text) {
        if (c == '\0') {
            break;
        }
        if (c == '\n') {
            bios_teletype('\r');
        }
        bios_teletype(static_cast<uint8_t>(c));
    }
}

int vid_put_number(int16_t value) {
    const decimal_text text = decimal(value);
    vid_put_string(text.view());
    return static_cast<int>(text.digits());
}

void vid_take_start_attr() {
    bios_select_page(0);
    video_mode_info mode = bios_get_mode();
    const uint8_t* video = video_memory(mode.mode == 7 ? 0xB000 : 0xB800);
    // Cells are character and attribute pairs, so with 80 columns this reads offset 3841.
    screen_state.attribute = video[24 * mode.columns * 2 + 1];
}
