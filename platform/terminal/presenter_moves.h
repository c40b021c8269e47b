// The presenter's vocabulary: the cheapest bytes that move the terminal's
// cursor or change its attributes, and whether an erase leaves a blank as
// the workstation shows it. Internal to the presenter.
#pragma once

#include "platform/internal.h"

#include "platform/terminal/capabilities.h"
#include "platform/terminal/picture.h"

#include <cstdint>
#include <string>

// What the presenter may send. On the normal screen before the program's
// first clear (`presenter::shell`) the terminal still shows the user's lines
// where the picture holds blanks of its own, and the teletype's text goes on
// from the terminal's cursor. There nothing is drawn in place unless the
// emulated rows are the terminal's (`presenter::rows_agree`); a motion never
// rewrites cells on the way, blanks are not erased nor characters repeated
// (both reach cells beside the changed ones), a BIOS scroll is not sent (it
// would move the user's lines too), and after the last column the cursor's
// position is forgotten instead of waiting to wrap.
struct drawing_rules {
    bool draws_in_place;
    bool rewrites_on_the_way;
    bool erases_and_repeats;
    bool scrolls;
    bool knows_wrap_position;
};

inline drawing_rules rules_of(const presenter& p) {
    if (p.shell) {
        return {p.rows_agree, false, false, false, false};
    }
    return {true, true, true, true, true};
}

// Whether erasing (ED, EL, ECH, scrolling in a blank line) with the SGR of
// `attribute` in effect gives cells that look like blanks in that attribute.
// An erase fills with the background colour only (and only with back-colour
// erase; else with the terminal's default): never with reverse video or
// underline.
bool erase_gives(uint8_t attribute, const terminal_capabilities& caps);

// The SGR that changes the terminal from attribute `from` (-1 unknown) to
// `to`: only what differs, empty when nothing that shows would change.
std::string attribute_change(int from, uint8_t to, const terminal_capabilities& caps);

// The bytes of one cell's glyph.
void append_cell_glyph(std::string& out, uint16_t cell, const terminal_capabilities& caps);

// Moves the terminal's cursor with the fewest bytes: CR, CR LF, IND,
// backspace, CUF, or rewriting the few cells on the way in the attribute in
// effect (`row_cells`: the picture's cells of the cursor's row, which the
// terminal already shows), else an absolute CUP.
void move_to(presenter& p, int row, int column, const uint32_t* row_cells,
             const terminal_capabilities& caps, std::string& out);

// PC colour order (blue 1, green 2, cyan 3, red 4, ...) to ANSI order.
inline constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n);

// The SGR sequence of an attribute.
std::string attribute_sgr(uint8_t attribute, bool colour);

// Appends the glyph of a code page 437 character.
void append_glyph(std::string& out, uint8_t ch, bool utf8);

// Sends the SGR change to `attribute` and notes it.
void set_attribute(presenter& p, uint8_t attribute, const terminal_capabilities& caps,
                   std::string& out);

// Attribute x 256 + character of cell `index` of a video buffer.
inline uint16_t cell_at(const uint8_t* video, int index) {
    return static_cast<uint16_t>(video[index * 2 + 1] << 8 | video[index * 2]);
}

// Block for a tall cursor (the insert shape), underline for a short one.
inline int cursor_shape(const cursor_info& c) {
    return c.end_line - c.start_line + 1 > 2 ? 2 : 4;
}

inline bool cursor_hidden(const cursor_info& c) {
    return (c.start_line & 0x20) != 0 || c.row >= video_rows || c.column >= video_columns;
}
