// A real terminal emulator (libvterm) behind the presenter: the bytes the
// presenter sends are fed into an emulated terminal, and what that terminal
// then shows is compared, cell by cell, with the video buffer and the cursor.
//
// Erased cells are judged as xterm-like terminals show them, not as libvterm
// keeps them: libvterm gives an erased cell the whole pen (bold, reverse,
// underline, blink), a real terminal only the background colour, and only
// when it has back-colour erase; without it the background is the default.
#pragma once

#include "platform/machine/video.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/presenter.h"

#include <vterm.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

namespace testing_support {

// How one cell looks: colours are 0-15 (ANSI order), -1 the terminal's default.
struct cell_look {
    char32_t glyph = ' ';
    int fg = -1;
    int bg = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
};

// What a line character or sign of code page 437 looks like when drawn with
// the VT100 alternate character set: double lines as single ones, the three
// shades as one (and less or equal, greater or equal in libvterm's slanted
// forms); 0 for a character the set has no form of.
inline char32_t line_glyph(uint8_t ch) {
    struct shape {
        char32_t glyph;
        std::string_view cp437;
    };
    static constexpr shape shapes[] = {
        {U'\u2500', "\xC4\xCD"},
        {U'\u2502', "\xB3\xBA"},
        {U'\u250C', "\xDA\xC9\xD5\xD6"},
        {U'\u2510', "\xBF\xBB\xB8\xB7"},
        {U'\u2514', "\xC0\xC8\xD4\xD3"},
        {U'\u2518', "\xD9\xBC\xBE\xBD"},
        {U'\u251C', "\xC3\xCC\xC6\xC7"},
        {U'\u2524', "\xB4\xB9\xB5\xB6"},
        {U'\u252C', "\xC2\xCB\xD1\xD2"},
        {U'\u2534', "\xC1\xCA\xCF\xD0"},
        {U'\u253C', "\xC5\xCE\xD8\xD7"},
        {U'\u2592', "\xB0\xB1\xB2"},
        {U'\u00B0', "\xF8"},
        {U'\u00B1', "\xF1"},
        {U'\u00B7', "\xF9\xFA"},
        {U'\u2A7D', "\xF3"},
        {U'\u2A7E', "\xF2"},
        {U'\u03C0', "\xE3"},
        {U'\u00A3', "\x9C"},
    };
    for (const shape& s : shapes) {
        if (s.cp437.find(static_cast<char>(ch)) != std::string_view::npos) {
            return s.glyph;
        }
    }
    return 0;
}

// The look the workstation promises for a cell: PC colour order turned into
// ANSI order; on the monochrome adapter intensity is bold, foreground 1 is
// underline, background 7 is reverse video and black on black shows nothing.
// `default_07`: attribute 07h is the terminal's own colours.
inline cell_look promised_look(uint8_t ch, uint8_t attribute, const terminal_capabilities& caps,
                               bool default_07) {
    static constexpr int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    cell_look l;
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    bool invisible = !caps.colour && (attribute & 0x77) == 0;
    if (caps.utf8) {
        l.glyph = invisible || ch == 0xFF ? U' ' : cp437_to_unicode(ch);
    } else if (!invisible && caps.lines.chars[ch] != 0) {
        l.glyph = line_glyph(ch);
    } else {
        l.glyph = static_cast<char32_t>(invisible ? ' ' : cp437_to_ascii(ch));
    }
    l.blink = (attribute & 0x80) != 0;
    if (default_07 && attribute == 0x07) {
        return l;
    }
    if (caps.colour) {
        l.fg = (fg & 8) + ansi[fg & 7];
        l.bg = ansi[bg];
    } else {
        l.bold = (fg & 8) != 0;
        l.underline = (attribute & 0x77) == 0x01;
        l.reverse = bg == 7;
    }
    return l;
}

inline int vterm_colour(const VTermColor& c, bool background) {
    if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) {
        return -1;
    }
    return VTERM_COLOR_IS_INDEXED(&c) ? c.indexed.idx : 1000;
}

inline std::string describe(const cell_look& l) {
    std::ostringstream s;
    s << "U+" << std::hex << static_cast<uint32_t>(l.glyph) << std::dec << " fg " << l.fg << " bg "
      << l.bg << (l.bold ? " bold" : "") << (l.underline ? " underline" : "")
      << (l.reverse ? " reverse" : "") << (l.blink ? " blink" : "");
    return s.str();
}

// Whether the terminal's cell looks as promised. On a blank the foreground,
// bold (unless reversed) and blink cannot be seen.
inline bool looks_same(const cell_look& shown, const cell_look& promised) {
    if (shown.glyph != promised.glyph || shown.bg != promised.bg ||
        shown.reverse != promised.reverse || shown.underline != promised.underline) {
        return false;
    }
    if (promised.glyph == U' ') {
        return !promised.reverse || shown.bold == promised.bold;
    }
    return shown.fg == promised.fg && shown.bold == promised.bold && shown.blink == promised.blink;
}

class vterm_terminal {
  public:
    vterm_terminal(int rows, int columns, bool utf8) : vt_(vterm_new(rows, columns)) {
        vterm_set_utf8(vt_, utf8 ? 1 : 0);
        screen_ = vterm_obtain_screen(vt_);
        callbacks_.settermprop = &vterm_terminal::on_prop;
        vterm_screen_set_callbacks(screen_, &callbacks_, this);
        vterm_screen_enable_altscreen(screen_, 1);
        vterm_screen_reset(screen_, 1);
    }
    vterm_terminal(const vterm_terminal&) = delete;
    vterm_terminal& operator=(const vterm_terminal&) = delete;
    ~vterm_terminal() { vterm_free(vt_); }

    void feed(std::string_view bytes) {
        if (!bytes.empty()) {
            vterm_input_write(vt_, bytes.data(), bytes.size());
        }
        received_ += bytes.size();
    }
    void resize(int rows, int columns) { vterm_set_size(vt_, rows, columns); }
    std::size_t received() const { return received_; }

    // How the terminal shows the cell; `bce`: whether it has back-colour erase.
    cell_look look(int row, int column, bool bce) const {
        VTermScreenCell c{};
        vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
        cell_look l;
        l.bg = vterm_colour(c.bg, true);
        if (c.chars[0] == 0) {
            if (!bce) {
                l.bg = -1;
            }
            return l;
        }
        l.glyph = c.chars[0];
        l.fg = vterm_colour(c.fg, false);
        l.bold = c.attrs.bold;
        l.underline = c.attrs.underline != 0;
        l.reverse = c.attrs.reverse;
        l.blink = c.attrs.blink;
        return l;
    }

    std::string row_text(int row, int columns) const {
        std::string s;
        for (int c = 0; c < columns; ++c) {
            char32_t g = look(row, c, true).glyph;
            s += g < 0x80 ? static_cast<char>(g) : '?';
        }
        return s;
    }

    VTermPos cursor() const {
        VTermPos p{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p);
        return p;
    }
    bool cursor_visible() const { return cursor_visible_; }
    int cursor_shape() const { return cursor_shape_; }

  private:
    static int on_prop(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<vterm_terminal*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) {
            self->cursor_visible_ = value->boolean != 0;
        } else if (prop == VTERM_PROP_CURSORSHAPE) {
            self->cursor_shape_ = value->number;
        }
        return 1;
    }

    VTerm* vt_;
    VTermScreen* screen_;
    VTermScreenCallbacks callbacks_{};
    bool cursor_visible_ = true;
    int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
    std::size_t received_ = 0;
};

// The first difference between what the terminal shows and the video buffer
// (character then attribute per cell) with the cursor; empty when they agree.
// `view`: where the terminal shows the picture; every cell around it is a
// blank in the terminal's own colours.
inline std::string screen_difference(const vterm_terminal& t, const uint8_t* video,
                                     const cursor_info& cursor, const terminal_capabilities& caps,
                                     bool bce, bool default_07, const presenter_view& view = {}) {
    const int top = view_top(view);
    const int left = view_left(view);
    for (int tr = 0; tr < view.rows; ++tr) {
        for (int tc = 0; tc < view.columns; ++tc) {
            const int r = tr - top + view.first_row;
            const int c = tc - left;
            const bool in_picture = tr >= top && r < video_rows && view_shows_row(view, r) &&
                                    c >= 0 && c < video_columns;
            cell_look want;
            std::size_t at = 0;
            if (in_picture) {
                at = static_cast<std::size_t>(r * video_columns + c) * 2;
                want = promised_look(video[at], video[at + 1], caps, default_07);
            }
            cell_look got = t.look(tr, tc, bce);
            if (!looks_same(got, want)) {
                std::ostringstream s;
                s << "terminal cell row " << tr << " column " << tc;
                if (in_picture) {
                    s << " (character " << int(video[at]) << " attribute " << std::hex
                      << int(video[at + 1]) << std::dec << ")";
                } else {
                    s << " (around the picture)";
                }
                s << ": shows " << describe(got) << ", wanted " << describe(want)
                  << "\nterminal row: " << t.row_text(tr, view.columns);
                return s.str();
            }
        }
    }
    bool hidden = (cursor.start_line & 0x20) != 0 || cursor.row >= video_rows ||
                  cursor.column >= video_columns || !view_shows_row(view, cursor.row);
    if (t.cursor_visible() == hidden) {
        return hidden ? "cursor shown, wanted hidden" : "cursor hidden, wanted shown";
    }
    if (hidden) {
        return {};
    }
    VTermPos p = t.cursor();
    const int want_row = cursor.row - view.first_row + top;
    const int want_column = cursor.column + left;
    if (p.row != want_row || p.col != want_column) {
        std::ostringstream s;
        s << "cursor at " << p.row << "," << p.col << ", wanted " << want_row << "," << want_column;
        return s.str();
    }
    int shape = cursor.end_line - cursor.start_line + 1 > 2 ? VTERM_PROP_CURSORSHAPE_BLOCK
                                                            : VTERM_PROP_CURSORSHAPE_UNDERLINE;
    if (caps.cursor_shapes && t.cursor_shape() != shape) {
        return "cursor shape " + std::to_string(t.cursor_shape()) + ", wanted " +
               std::to_string(shape);
    }
    return {};
}

// The presenter, as the terminal side drives it, in front of an emulated
// terminal: with the scrolls the video layer recorded, a terminal too small
// for the picture getting the request to enlarge it, and each picture checked
// against the video buffer of the test double. Erased cells are judged by
// the back-colour erase that the capabilities claim. A terminal of 80 x 24
// shows 24 of the picture's rows, a larger one the picture centred.
struct presented_screen {
    explicit presented_screen(const terminal_capabilities& c)
        : caps(c), bce(c.terminal.back_colour_erase), term(video_rows, video_columns, c.utf8) {}

    // Shows the buffer and cursor; the first difference, empty when exact.
    std::string show() {
        bytes.clear();
        if (!large_enough) {
            video_take_scrolls();
            present_enlarge_request(p, bytes);
        } else {
            present_frame(p, video_memory(0xB800), bios_get_cursor(), caps, bytes,
                          video_take_scrolls());
        }
        term.feed(bytes);
        if (!large_enough) {
            return term.row_text(0, 12) == "Please make " ? "" : "no request to enlarge";
        }
        return screen_difference(term, video_memory(0xB800), bios_get_cursor(), caps, bce,
                                 caps.default_07, p.view);
    }

    // The terminal's new size, as the terminal side sets it on the presenter.
    void resize(int rows, int columns) {
        term.resize(rows, columns);
        p.view.rows = rows;
        p.view.columns = columns;
        large_enough = view_fits(p.view);
    }

    presenter p;
    terminal_capabilities caps;
    bool bce;
    bool large_enough = true;
    vterm_terminal term;
    std::string bytes; // what the last show sent
};

} // namespace testing_support
