// The message box: a framed, coloured box that shows a short text written in
// the KVXMSG markup (markup.h) in front of the screen, and later puts the
// covered screen back. One box at a time; the box's layout state is static.
//
// Calling pattern: msg_show(...), then the caller waits for its key in its
// own way, then msg_close(). msg_show neither waits nor beeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The save area holds the line table (23 entries of 74 bytes) followed by
// the screen rectangle under the box, 2 bytes (character, attribute) a cell.
inline constexpr int msg_max_lines = 23;
inline constexpr int msg_max_line_length = 72;
inline constexpr std::size_t msg_line_entry_bytes = 2 + msg_max_line_length;
inline constexpr std::size_t msg_line_table_bytes = msg_max_lines * msg_line_entry_bytes;

// Save area needed by a box of the given size in columns and rows.
constexpr std::size_t msg_save_area_bytes(int width, int height) {
    return msg_line_table_bytes + 2 * static_cast<std::size_t>(width) * height;
}

// Lays out the first min(length, text.size()) characters of text (a zero
// byte ends them earlier) with the given markup lead-in (a space: no
// markup), saves the screen rectangle under the box into save_area and draws
// the box in the colours of the style letter (H help, N notice, W warning,
// any other letter error; case is ignored). Returns at once. screen_state is
// left as it was found, and an anchor set by msg_place is cleared.
// Markup errors are written to standard error and each waits for a key.
//
// Limits: a box never reaches beyond the 80 x 25 screen: lines are filled to
// at most 72 characters and a text that needs more than 23 lines is cut
// after the 23rd; a placed box that would stick out is moved onto the screen.
// The save area must stay untouched until msg_close. A save area too small
// for the whole rectangle gets a box with only as many of its lines as it can
// save. Without a save area, or with one too small for the line table and a
// box of three rows, the box is drawn, nothing is saved and msg_close
// restores nothing.
void msg_show(std::string_view text, uint16_t length, char lead_in, char style,
              std::span<uint8_t> save_area);

// Copies the rectangle saved by the most recent msg_show back to the screen.
// Changes nothing else; does nothing when no rectangle has been saved.
void msg_close();

// Sets the position of the next box only. letters: up to two compass
// letters (case ignored; more than two: nothing happens) telling on which
// side of the anchor the box lies: S below, N above, E right, W left, none
// of a pair centred on the anchor. A column above 80 leaves the anchor
// unchanged; a row above 25 clears the anchor column (no placement).
void msg_place(std::string_view letters, int column, int row);

// Stores the six texts that the parameter marks lead-in + 1 to 6 stand for
// (digit d selects the d-th text; each text ends at its first zero byte).
// The first five arguments are those of msg_show and are ignored.
void msg_set_params(std::string_view text, uint16_t length, char lead_in, char style,
                    std::span<uint8_t> save_area, std::string_view param1, std::string_view param2,
                    std::string_view param3, std::string_view param4, std::string_view param5,
                    std::string_view param6);
