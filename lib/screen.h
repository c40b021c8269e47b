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

// Key values: an ordinary key is its character code, an extended key its
// scan code x 256.
inline constexpr uint16_t key_backspace = 0x0008;
inline constexpr uint16_t key_tab = 0x0009;
inline constexpr uint16_t key_enter = 0x000D;
inline constexpr uint16_t key_esc = 0x001B;
inline constexpr uint16_t key_shift_tab = 0x0F00;
inline constexpr uint16_t key_f1 = 0x3B00;
inline constexpr uint16_t key_f2 = 0x3C00;
inline constexpr uint16_t key_f3 = 0x3D00;
inline constexpr uint16_t key_f4 = 0x3E00;
inline constexpr uint16_t key_f5 = 0x3F00;
inline constexpr uint16_t key_f6 = 0x4000;
inline constexpr uint16_t key_f7 = 0x4100;
inline constexpr uint16_t key_f8 = 0x4200;
inline constexpr uint16_t key_f9 = 0x4300;
inline constexpr uint16_t key_f10 = 0x4400;
inline constexpr uint16_t key_home = 0x4700;
inline constexpr uint16_t key_up = 0x4800;
inline constexpr uint16_t key_pgup = 0x4900;
inline constexpr uint16_t key_left = 0x4B00;
inline constexpr uint16_t key_keypad5 = 0x4C00;
inline constexpr uint16_t key_right = 0x4D00;
inline constexpr uint16_t key_end = 0x4F00;
inline constexpr uint16_t key_down = 0x5000;
inline constexpr uint16_t key_pgdn = 0x5100;
inline constexpr uint16_t key_ins = 0x5200;
inline constexpr uint16_t key_del = 0x5300;
inline constexpr uint16_t key_ctrl_end = 0x7500;
inline constexpr uint16_t key_ctrl_home = 0x7700;

// Direct-video window writer.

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

// Cursor writer and cursor (display page 0).

// Current attribute = background x 16 + foreground, truncated to 8 bits.
void vid_set_attr(int foreground, int background);

// Blanks rows 1 to 25 in the current attribute (attribute 0 in a graphics
// mode); the cursor does not move.
void vid_clear_screen();

// Moves the hardware cursor (1-based screen coordinates); returns 0.
int vid_set_cursor(int row, int column);

// The hardware cursor as row x 256 + column, 1-based.
uint16_t vid_get_cursor();

// The cursor's scan lines as start x 256 + end; bit 5 of start set: hidden.
uint16_t vid_get_cursor_shape();
void vid_set_cursor_shape(uint8_t start, uint8_t end);

// Sets the shape again with bit 5 of the start line set / with bits 5 to 7 of
// both lines cleared.
void vid_hide_cursor();
void vid_show_cursor();

// brk_check, then writes c at the cursor in the current attribute and
// advances like the BIOS teletype (line feed as carriage return and line
// feed; backspace, carriage return and bell only act). Returns c.
int vid_put_char(uint8_t c);

// vid_put_char for each character; returns the number written.
int vid_put_string(std::string_view text);

// brk_check, then writes the character at the cursor keeping the cell's
// attribute; the cursor does not move. Returns the character.
int vid_replace_char(uint8_t c);

// The attribute of the cell under the cursor.
uint8_t vid_read_attr();

// The BIOS video mode: 3 on a colour workstation, 7 on the monochrome one.
uint8_t vid_get_mode();

// 1 when the adapter can show the mode, else 0.
int vid_mode_supported(uint8_t mode);

// Sets a supported mode (keeping the equipment byte in step) and returns 1;
// returns 0 and changes nothing for an unsupported mode.
int vid_set_mode(uint8_t mode);

// Writes the text through the BIOS teletype at the cursor, without attribute,
// each line feed as carriage return and line feed. No brk_check: the fatal
// messages use it.
void con_write(std::string_view text);

// keepdirs: a signed value in decimal through vid_put_char, "-" first for a
// negative value; returns the number of digits (the sign not counted).
int vid_put_number(int16_t value);

// Keys.

// Waits for a key and returns its key value, never 0 (a Ctrl-Break's empty
// key is thrown away). brk_check before and after each read.
uint16_t kbd_wait();

// The key value of a waiting key, or 0 when none is waiting. Never waits.
uint16_t kbd_poll();

// As kbd_wait, but the numeric keypad (scan codes 47h to 53h except 4Ah and
// 4Eh) always gives its cursor keys, whatever the NumLock state.
uint16_t kbd_wait_keypad();

// Clock and tone.

// brk_check, then BIOS ticks since midnight (18.2 a second, 1,573,040 a day).
uint32_t tmr_ticks();

// Waits until at least n ticks have passed since the time mark (counted
// across midnight), then renews the mark; returns 0. tmr_wait(0) returns at
// once and only renews the mark.
int tmr_wait(uint16_t n);

// tmr_wait(0).
void tmr_mark();

// Sounds frequency Hz for duration ticks and returns 0 when it has ended;
// returns 1 without sound for a frequency below 37 or above 32767.
int snd_tone(unsigned frequency, uint16_t duration);

// Switches the speaker off.
void snd_off();

// Ctrl-Break, Ctrl-C, critical errors.

// Start-up: installs the Ctrl-Break (sets the pending flag), Ctrl-C (does
// nothing) and critical-error (the call fails with DOS error 19 to 31)
// handlers, keeping the previous ones for brk_restore.
void brk_install();

// Exit: puts the saved handlers back.
void brk_restore();

// Unless ignored: a pending Ctrl-Break is cleared and ends the program with
// the fatal message "Break in ".
void brk_check();

// Ctrl-Break is never acted on for the rest of the run.
void brk_ignore();

// Text files.

// Reads up to capacity bytes of the file in text mode (CR LF as LF, Ctrl-Z
// ends the data) into buffer, not terminated. Returns the number of bytes
// read; 0 when the file cannot be opened or read.
unsigned load_text_file(const char* name, char* buffer, unsigned capacity);

// The keepdirs copy of the layer.

// keepdirs start-up, first step: selects display page 0 and takes the current
// attribute from the first cell of row 25.
void vid_take_start_attr();

// keepdirs start-up, after brk_install: from now on kbd_wait treats a key
// with character E0h and a scan code as an extended key, and, when an enhanced
// keyboard answers (the keys already waiting are kept), reads with the
// enhanced read.
void kbd_detect_enhanced();
