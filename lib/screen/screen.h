// The screen, keyboard and speaker layer of the library: the direct-video
// window writer (scr_*), the cursor writer (vid_*), keys, BIOS clock ticks,
// tones, Ctrl-Break handling and small text files.
//
// Rows and columns are 1-based everywhere; the screen is 80 x 25 cells of a
// code page 437 character and an attribute (background x 16 + foreground,
// bit 7 blink). Nothing here checks window corners, positions or widths;
// callers keep their output inside the window. A cell write that would fall
// outside the 80 x 25 video buffer is dropped.
#pragma once

#include <cstdint>
#include <string_view>

// The layer's one static record. Window corners are stored 0-based, the
// position 1-based in screen coordinates.
struct screen_state_fields {
    uint8_t window_top = 0;
    uint8_t window_left = 0;
    uint8_t window_bottom = 24;
    uint8_t window_right = 79;
    uint8_t columns = 80;            // cells per screen row, refreshed by scr_set_window
    uint16_t video_segment = 0xB800; // B000h: the monochrome adapter
    uint16_t retrace_port = 0x3DA;   // 0: stores into video memory are not synchronised
    uint16_t offset = 0;             // byte offset of the next window-writer cell
    uint8_t row = 0;                 // window-writer position, screen coordinates
    uint8_t column = 0;
    uint8_t attribute = 0x07; // current attribute of both writers
};

extern screen_state_fields screen_state;

// The direct-video window writer.

// Makes the rectangle (1-based screen coordinates, corners stored 0-based with
// 8-bit arithmetic, not validated) the current window and detects the adapter
// from the BIOS mode: mode 7 gives segment B000h and retrace port 0, any other
// mode B800h and 3DAh; columns comes from the mode. The position is unchanged.
void scr_set_window(int left, int top, int right, int bottom);

// Moves the position to (row, column) of the window. A column right of the
// window moves to the first column of the next row; a row then below the
// window becomes the last row and the window scrolls up one line, once,
// however far it overshot. Row or column 0 address cells above or left of the
// window.
void scr_goto(int row, int column);

// Writes the character with the current attribute at the position; the
// position does not move.
void scr_put_cell(uint8_t ch);

// scr_put_cell, then the position moves one column right unless it already
// stands right of the window's right edge. Nothing wraps or scrolls here.
void scr_put_char(uint8_t ch);

// scr_put_char for each character up to the end of the text or a zero byte;
// control characters are written as glyphs.
void scr_put_string(std::string_view text);

// The value in decimal, no leading zeros ("0" for zero), via scr_put_char.
void scr_put_number(uint16_t value);

// A field of exactly (width - 2) modulo 256 cells at (row, column): the start
// of the text, then blanks. The stored position stays on the field's first
// cell while the offset points past the field.
void scr_put_field(std::string_view text, int row, int column, int width);

// Scroll the window one line; the new line is blank in the current attribute.
void scr_scroll_up();
void scr_scroll_down();

// Fills the window with blanks in the current attribute.
void scr_clear();

// One word (attribute x 256 + character) stored at / loaded from a byte
// offset of the video segment of screen_state, synchronised with the display
// when the retrace port is not 0. The message box copies its rectangles with
// these. Offsets outside the video buffer store nothing and load 0.
void scr_store_word(uint16_t offset, uint16_t word);
uint16_t scr_load_word(uint16_t offset);

// The rest of the layer.
#include "lib/screen/breaks.h"
#include "lib/screen/decimal.h"
#include "lib/screen/keyboard.h"
#include "lib/screen/text_file.h"
#include "lib/screen/timer.h"
#include "lib/screen/video.h"
