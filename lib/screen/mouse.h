// The mouse in the screen layer: the places on the screen where a click
// stands for a key. A label of the key line of the window on the screen
// ("[F1]=Help", "[Esc]=Exit") is its key; while a message box is open, its
// "[Esc]" line is Esc and no other click counts. The key reads of
// lib/screen/keyboard.h turn such clicks into keys and drop every other mouse event
// unless their caller asks for them.
#pragma once

#include "platform/machine/mouse.h"

#include <cstdint>
#include <string_view>

// The key line now shown from (row, column), 1-based screen cells: each
// "[KEY]" with the text after it up to the next label is a click target for
// KEY (F1 to F12, Esc, Enter, Tab).
void mouse_set_key_line(int row, int column, std::string_view shown);
void mouse_clear_key_line();

// A message box is open; esc_row 0: it has no "[Esc]" line, else the line
// spans columns first to last of that row.
void mouse_box_opened(int esc_row, int first, int last);
void mouse_box_closed();

// The key value a left click at (row, column) stands for, or 0. inside_box
// is set when a box is open, so that the click counts for nothing else.
[[nodiscard]] uint16_t mouse_click_key(const mouse_event& event, bool& inside_box);

// The key value named in a key line label, spelt as key lines show it
// ("F10", "Esc"), or 0.
[[nodiscard]] uint16_t mouse_label_key(std::string_view name);
