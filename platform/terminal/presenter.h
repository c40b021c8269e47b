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

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Where the 80 x 25 picture stands on a terminal of `columns` x `rows`: a
// larger terminal shows it centred, the surround blank in the terminal's own
// colours; one of 24 rows shows 24 of its rows from `first_row` (0: rows
// 1-24, 1: rows 2-25). A terminal under 80 x 24 cannot show it.
struct presenter_view {
    int columns = video_columns;
    int rows = video_rows;
    int first_row = 0;
    bool operator==(const presenter_view&) const = default;
};

inline bool view_fits(const presenter_view& v) {
    return v.columns >= video_columns && v.rows >= video_rows - 1;
}
inline int view_left(const presenter_view& v) {
    return v.columns > video_columns ? (v.columns - video_columns) / 2 : 0;
}
inline int view_top(const presenter_view& v) {
    return v.rows > video_rows ? (v.rows - video_rows) / 2 : 0;
}
// How many of the picture's rows the terminal shows.
inline int view_shown_rows(const presenter_view& v) {
    return v.rows < video_rows ? v.rows : video_rows;
}
// The terminal is the picture: nothing around it, every row shown.
inline bool view_exact(const presenter_view& v) {
    return v.columns == video_columns && v.rows == video_rows;
}
inline bool view_shows_row(const presenter_view& v, int row) {
    return row >= v.first_row && row < v.first_row + view_shown_rows(v);
}

// The picture's row to show on a terminal of 24 rows: rows 1-24, or rows
// 2-25 while the cursor is shown on row 25.
int view_first_row(const presenter_view& v, const cursor_info& cursor);

// The emulated cell (1-based row and column) under the terminal's cell
// `row`, `column` (1-based, as mouse reports give them); false where the
// terminal shows no cell of the picture there.
bool view_cell_at(const presenter_view& v, int& row, int& column);

// A cell of `presenter::shown` whose look on the terminal is not known.
inline constexpr uint32_t unknown_cell = 0x10000;

struct presenter {
    // What the terminal shows: attribute x 256 + character, or unknown_cell.
    std::array<uint32_t, video_rows * video_columns> shown{};
    bool valid = false; // false: the next frame repaints everything
    int attribute = -1; // the attribute whose SGR is in effect, -1 unknown
    int row = -1;       // where the terminal's cursor stands, -1 unknown
    int column = -1;
    bool cursor_visible = true;
    int cursor_shape = -1;   // the DECSCUSR shape sent, -1 none
    bool shape_sent = false; // a DECSCUSR shape went out
    bool cursor_known = false;
    int cursor_row = -1; // the cursor position shown
    int cursor_column = -1;
    bool asked_to_enlarge = false;
    presenter_view view; // set by the caller; a change repaints everything
    presenter_view drawn_view;
    // The normal screen before the program's first clear: the terminal still
    // shows the user's own lines. Teletype text goes out as plain text at the
    // terminal's cursor; other changes are drawn in place only when
    // `rows_agree` (the emulated rows are the terminal's rows).
    bool shell = false;
    bool rows_agree = false;
};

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
