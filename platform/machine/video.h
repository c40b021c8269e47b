// The text-mode video buffer and the BIOS video services of the workstation.
// One 80 x 25 buffer of two bytes per cell (character, then attribute) is
// reached through segment B800h (colour) or B000h (monochrome); the video
// mode decides which one the adapter has. Rows and columns here are 0-based,
// as the BIOS counts them. All services work on display page 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr int video_rows = 25;
inline constexpr int video_columns = 80;
inline constexpr std::size_t video_buffer_bytes = video_rows * video_columns * 2;

// The video buffer (video_buffer_bytes long) for segment B800h or B000h;
// nullptr for any other segment.
uint8_t* video_memory(uint16_t segment);

// Colour adapter: returns when the display is between two pictures, the moment
// a synchronised store into video memory should happen. It also lets the
// terminal show pending changes at most about 60 times a second.
void video_retrace_wait();

// Tells the terminal that the program has stored into the video buffer, so a
// picture that the program leaves standing while it works is shown.
void video_memory_written();

// 0Fh: the current mode, its columns and the active page.
struct video_mode_info {
    uint8_t mode;
    uint8_t columns;
    uint8_t page;
};
video_mode_info bios_get_mode();

// 00h: sets the mode (the caller has checked it is supported), clears the
// screen to 07h blanks and homes the cursor.
void bios_set_mode(uint8_t mode);

// 05h: selects the active display page (only page 0 exists).
void bios_select_page(uint8_t page);

// 01h / 02h / 03h: cursor shape and position.
void bios_set_cursor_type(uint8_t start_line, uint8_t end_line);
void bios_set_cursor_position(uint8_t row, uint8_t column);
struct cursor_info {
    uint8_t row;
    uint8_t column;
    uint8_t start_line;
    uint8_t end_line;
};
cursor_info bios_get_cursor();

// 06h / 07h: scrolls the rectangle up / down by `lines` (0: blank it all),
// filling with blanks in `attribute`.
void bios_scroll_up(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                    uint8_t right);
void bios_scroll_down(uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom,
                      uint8_t right);

// A rectangle moved by the BIOS scroll service, recorded for the terminal so
// that it can scroll the same rows instead of drawing them again.
struct video_scroll {
    uint8_t top, left, bottom, right; // 0-based, inclusive, clipped to the screen
    uint8_t lines;                    // rows moved; the whole height: the rectangle blanked
    bool up;
    uint8_t attribute; // of the blank rows
};

// The scrolls since the last call, oldest first. At most a few dozen are
// kept; when more come between two pictures none is (the terminal then
// draws the rows).
std::vector<video_scroll> video_take_scrolls();

// 08h: attribute x 256 + character of the cell under the cursor.
uint16_t bios_read_char_attr();
// 09h / 0Ah: writes the character count times from the cursor (with / without
// the attribute); the cursor does not move.
void bios_write_char_attr(uint8_t ch, uint8_t attribute, uint16_t count);
void bios_write_char(uint8_t ch, uint16_t count);
// 0Eh: teletype. A printable character is written (keeping the cell's
// attribute) and the cursor moves on, to the next row at the end of a row,
// scrolling the whole screen up at the bottom; 07h rings the bell, 08h moves
// back one column, 0Ah down one row, 0Dh to column 0.
void bios_teletype(uint8_t ch);

// 1Bh functionality information: true when the BIOS answers, with `static_table`
// set to the static functionality table (one bit per mode: byte mode / 8, bit
// mode mod 8).
struct video_functionality {
    const uint8_t* static_table;
};
[[nodiscard]] bool bios_functionality_info(video_functionality& info);

// Whether video memory answers at segment:offset (written 55h and AAh, read
// back, restored): only the adapter the workstation has.
[[nodiscard]] bool bios_memory_probe(uint16_t segment, uint16_t offset);

// 12h subfunction 10h: true when an EGA (or later) adapter answers.
bool bios_ega_present();

// BIOS data area bytes 0040:offset that the screen layer touches: 10h the
// equipment flags (bits 4-5 initial video mode), 70h the midnight flag.
uint8_t bios_data_read(uint16_t offset);
void bios_data_write(uint16_t offset, uint8_t value);
