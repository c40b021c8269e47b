// What the presenter knows of the terminal: where the emulated picture
// stands on it and what it shows now. Plain records, shared by the presenter
// and its byte builders.
#pragma once

#include "platform/internal.h"

#include "platform/machine/video.h"

#include <array>
#include <cstdint>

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
