// Shows the emulated 80 x 25 text screen on an ANSI terminal. It keeps the
// picture it last sent and sends only the cells that changed, with as few
// cursor moves and attribute changes as it can, so that an unchanged screen
// sends nothing. Where the terminal's terminfo entry allows, blanks go out as
// erases, repeated characters as a repeat, and rows that the BIOS scroll
// service moved as a terminal scroll. Pure: it produces bytes and never
// touches the terminal.
#pragma once

#include "platform/internal.h"

#include "platform/machine/video.h"
#include "platform/terminal/capabilities.h"
#include "platform/terminal/picture.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// The picture's row to show on a terminal of 24 rows: rows 1-24, or rows
// 2-25 while the cursor is shown on row 25.
int view_first_row(const presenter_view& v, const cursor_info& cursor);

// The emulated cell (1-based row and column) under the terminal's cell
// `row`, `column` (1-based, as mouse reports give them); false where the
// terminal shows no cell of the picture there.
bool view_cell_at(const presenter_view& v, int& row, int& column);

// Appends to `out` what makes the terminal show the buffer (video_buffer_bytes,
// character then attribute per cell) and the cursor. `scrolls`: what the BIOS
// scroll service moved since the last frame, oldest first (a hint: the
// buffer is shown exactly whatever it says). A frame after `valid` was
// cleared starts with a reset and a clear of the whole terminal.
void present_frame(presenter& p, const uint8_t* video, const cursor_info& cursor,
                   const terminal_capabilities& caps, std::string& out,
                   std::span<const video_scroll> scrolls = {});

// Whether present_frame would send anything, whatever `shell` and
// `rows_agree` say: a cell or the cursor differs from what is shown.
bool present_frame_pending(const presenter& p, const uint8_t* video, const cursor_info& cursor,
                           const terminal_capabilities& caps);

// Starts the normal screen's picture on a terminal that shows the user's
// lines, its cursor at `cursor` of the emulated screen: what the buffer holds
// now counts as shown, so nothing is repainted.
void present_shell_start(presenter& p, const uint8_t* video, const cursor_info& cursor,
                         bool rows_agree);

// Before the first clear: one character that the teletype wrote (attribute x
// 256 + character), appended as plain text at the terminal's cursor, which
// moves as the teletype's does (wrapping after column 80, scrolling at the
// bottom row).
void present_teletype(presenter& p, uint16_t cell, const terminal_capabilities& caps,
                      std::string& out);

// The program ends: the terminal's cursor goes to where the program left the
// cursor, shown or hidden, so that what follows comes after its output.
void present_final_cursor(presenter& p, const cursor_info& cursor, std::string& out);

// The program ends on a terminal too small for its picture: the request
// goes, and the picture's text is written as plain lines (without their
// trailing blanks, up to its last row that holds any), as a command's output
// would stand in the terminal; the rows above the cursor's at least, so that
// what follows comes on the cursor's row.
void present_as_text(const uint8_t* video, const cursor_info& cursor,
                     const terminal_capabilities& caps, std::string& out);

// Appends the request to enlarge a terminal too small for the picture
// (`p.view`), in lines that fit its width; the next present_frame repaints
// everything. Sent again only when the size changes.
void present_enlarge_request(presenter& p, std::string& out);

// The lines of the request for a terminal of `columns` x `rows`.
std::string enlarge_request_text(int columns, int rows);
