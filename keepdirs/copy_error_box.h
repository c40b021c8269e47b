// The copy error box: shown when a filler file cannot be created.
#pragma once

#include "keepdirs/console.h"

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr std::size_t box_save_area_bytes = 4000; // 80 x 25 cells of 2 bytes
inline constexpr std::size_t box_text_area_bytes = 250;
inline constexpr std::size_t box_working_text_bytes = 504;

// The message in the message box's markup (242 characters): the title
// between the two "$T" marks, "$N" a line break.
std::string copy_error_message();

// The message as plain lines: the title, the body with its line breaks.
std::string copy_error_plain_text();

// Screen: clears the screen, hides the cursor, shows the message with
// "$BPress [Esc] to continue.$B" in an error-style box and reads keys until
// Esc (character code, or scan code of an extended key, 1Bh); every other
// key sounds 300 Hz for 9 ticks. Then the screen under the box comes back and
// the cursor is shown. Where the terminal cannot show the screen, the
// message is written as plain lines from row 9 instead and nothing waits.
// Without memory for the save area it writes "Memory
// Error" at the cursor instead. Plain form: the message's text becomes the
// walk's error text; nothing waits.
void show_copy_error_box(keepdirs_console& con);

// The screen steps of show_copy_error_box after the clear, with the areas
// obtained (nullptr: none available).
void run_copy_error_box(std::uint8_t* save_area, char* text_area);
