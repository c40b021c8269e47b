// The cursor writer of the screen layer: writes at the hardware cursor through
// the BIOS video service, and the cursor and video mode operations. All work
// on display page 0; rows and columns are 1-based.
#pragma once

#include <cstdint>
#include <string_view>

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

// Whether the person at the terminal can see the screen: false while the
// terminal is too small for it and asks to be made larger.
bool vid_picture_shown();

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
[[nodiscard]] int vid_mode_supported(uint8_t mode);

// Sets a supported mode (keeping the equipment byte in step) and returns 1;
// returns 0 and changes nothing for an unsupported mode.
[[nodiscard]] int vid_set_mode(uint8_t mode);

// Writes the text through the BIOS teletype at the cursor, without attribute,
// each line feed as carriage return and line feed. No brk_check: the fatal
// messages use it.
void con_write(std::string_view text);

// keepdirs: a signed value in decimal through vid_put_char, "-" first for a
// negative value; returns the number of digits (the sign not counted).
int vid_put_number(int16_t value);

// keepdirs start-up, first step: selects display page 0 and takes the current
// attribute from the first cell of row 25.
void vid_take_start_attr();
