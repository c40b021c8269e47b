/*
 * Chooses the shortest byte sequence it knows for moving the terminal's cursor and for changing
 * the attribute, and turns cells into glyph bytes. move_to and set_attribute start from the
 * position and attribute recorded in the presenter, append what gets from there to the target, and
 * record the target; -1 there means unknown and forces an absolute move or a full reset. Rewriting
 * cells on the way depends on the attribute in effect, so these records must match what was really
 * sent. The helpers build candidate strings, and an empty optional marks a way that is not
 * available.
 */
#include "platform/terminal/presenter_moves.h"

#include "platform/terminal/cp437.h"

#include <optional>

namespace {

// Only a few cells are rewritten or backspaced over instead of a motion.
constexpr int most_steps = 6;

// How an attribute looks without colour; different attributes can share one look. For example 0x09
// is bold and underlined, 0x70 is reverse.
struct mono_look {
    bool bold, underline, reverse, blink;
};

mono_look mono_of(uint8_t a) {
    return {(a & 0x08) != 0, (a & 0x77) == 0x01, (a & 0x70) == 0x70, (a & 0x80) != 0};
}

// With `default_07`, attribute 07 is the terminal's own colours, reached by a plain reset rather
// than by explicit colour codes.
bool is_default(int attribute, const terminal_capabilities& caps) {
    return caps.default_07 && attribute == 0x07;
}

void append_fg(std::string& s, uint8_t a) {
    s += (a & 0x08) ? "9" : "3";
    append_number(s, ansi_colour[a & 7]);
}

void append_bg(std::string& s, uint8_t a) {
    s += '4';
    append_number(s, ansi_colour[(a >> 4) & 7]);
}

// The SGR parameters turning `from` into `to`, or nothing when only a reset can.
std::optional<std::string> delta(uint8_t from, uint8_t to, const terminal_capabilities& caps) {
    std::string s;
    auto add = [&s](const char* p) {
        s += s.empty() ? "" : ";";
        s += p;
    };
    if (caps.colour) {
        bool from_default = is_default(from, caps);
        // Blink is only ended by a reset here, so 0x87 to 0x07 yields nothing and the caller sends
        // the full form.
        if ((from & 0x80) && !(to & 0x80) && !from_default) {
            return std::nullopt;
        }
        // After the default attribute the terminal's own colours are in effect, not known ones, so
        // both colours are named even where the bits agree.
        if (from_default || (from & 0x0F) != (to & 0x0F)) {
            s += s.empty() ? "" : ";";
            append_fg(s, to);
        }
        if (from_default || (from & 0x70) != (to & 0x70)) {
            s += s.empty() ? "" : ";";
            append_bg(s, to);
        }
        if ((to & 0x80) && (from_default || !(from & 0x80))) {
            add("5");
        }
        return s;
    }
    mono_look f = mono_of(from), t = mono_of(to);
    // A look can be added but not taken away: 0x07 to 0x0F gives "1", while 0x0F to 0x07 needs the
    // reset.
    if ((f.bold && !t.bold) || (f.underline && !t.underline) || (f.reverse && !t.reverse) ||
        (f.blink && !t.blink)) {
        return std::nullopt;
    }
    if (t.bold && !f.bold) add("1");
    if (t.underline && !f.underline) add("4");
    if (t.reverse && !f.reverse) add("7");
    if (t.blink && !f.blink) add("5");
    return s;
}

std::optional<std::string> cursor_right(int n, const terminal_capabilities& caps) {
    if (n == 0) {
        return std::string();
    }
    if (!caps.terminal.cursor_right) {
        return std::nullopt;
    }
    std::string s = "\x1b[";
    append_number(s, n);
    s += 'C';
    return s;
}

// Along the cursor's row, from column `from` to `to`; the picture's column 0
// stands `left` columns right of the terminal's first.
std::optional<std::string> along_row(int from, int to, const uint32_t* row_cells, int attribute,
                                     int left, const terminal_capabilities& caps) {
    // The shortest candidate wins, the earlier one on a tie; the result stays empty when no way
    // exists, as for a long move right without the cursor_right capability.
    std::optional<std::string> best;
    auto consider = [&best](std::optional<std::string> s) {
        if (s && (!best || s->size() < best->size())) {
            best = std::move(s);
        }
    };
    if (to > from) {
        consider(cursor_right(to - from, caps));
        if (row_cells && to - from <= most_steps) {
            std::string cells;
            // Rewriting counts only if every cell up to `to` is known and already in the attribute
            // in effect; an unknown cell or another attribute ends the loop before the candidate
            // is offered. Three ASCII cells cost 3 bytes, against 4 for "CSI 3 C".
            for (int c = from; c < to && row_cells[c] <= 0xFFFF; ++c) {
                if (static_cast<int>(row_cells[c] >> 8) != attribute) {
                    break;
                }
                append_cell_glyph(cells, static_cast<uint16_t>(row_cells[c]), caps);
                if (c + 1 == to) {
                    consider(cells);
                }
            }
        }
    } else if (to < from) {
        if (from - to <= most_steps) {
            consider(std::string(static_cast<std::size_t>(from - to), '\b'));
        }
    } else {
        consider(std::string());
    }
    // A carriage return lands on the terminal's first column, so the way back right includes
    // `left`.
    if (to < from || to + left > 0) {
        if (std::optional<std::string> right = cursor_right(to + left, caps)) {
            consider("\r" + *right);
        }
    }
    return best;
}

} // namespace

void append_number(std::string& out, int n) {
    out += std::to_string(n);
}

// Starts with a reset, so the result holds whatever was in effect before. Without colour, 0x70
// gives "CSI 0;7m".
std::string attribute_sgr(uint8_t attribute, bool colour) {
    std::string s = "\x1b[0";
    int fg = attribute & 0x0F;
    int bg = (attribute >> 4) & 0x07;
    if (colour) {
        s += fg < 8 ? ";3" : ";9";
        append_number(s, ansi_colour[fg & 7]);
        s += ";4";
        append_number(s, ansi_colour[bg]);
    } else {
        if (fg & 8) {
            s += ";1";
        }
        if ((attribute & 0x77) == 0x01) {
            s += ";4";
        }
        if (bg == 7) {
            s += ";7";
        }
    }
    if (attribute & 0x80) {
        s += ";5";
    }
    s += 'm';
    return s;
}

void append_glyph(std::string& out, uint8_t ch, bool utf8) {
    if (!utf8) {
        out += cp437_to_ascii(ch);
        return;
    }
    cp437_append_utf8(out, ch == 0xFF ? ' ' : ch);
}

// Whether erased cells look like blanks in this attribute. In colour the erase must take the
// current background, or the attribute be the terminal's default; without colour, reverse and
// underline would show on a blank, so they rule it out.
bool erase_gives(uint8_t attribute, const terminal_capabilities& caps) {
    if (caps.colour) {
        return caps.terminal.back_colour_erase || is_default(attribute, caps);
    }
    mono_look l = mono_of(attribute);
    return !l.reverse && !l.underline;
}

std::string attribute_change(int from, uint8_t to, const terminal_capabilities& caps) {
    if (from == to) {
        return {};
    }
    std::string full = is_default(to, caps) ? "\x1b[0m" : attribute_sgr(to, caps.colour);
    if (from < 0) {
        return full;
    }
    std::optional<std::string> d = delta(static_cast<uint8_t>(from), to, caps);
    if (!d) {
        return full;
    }
    // Without colour two attributes may look the same, such as 0x02 and 0x03: nothing needs
    // sending.
    if (d->empty()) {
        return {};
    }
    std::string s = "\x1b[" + *d + "m";
    // The change is used only when strictly shorter, so going to a default 07 in colour takes the
    // 4-byte reset.
    return s.size() < full.size() ? s : full;
}

void set_attribute(presenter& p, uint8_t attribute, const terminal_capabilities& caps,
                   std::string& out) {
    out += attribute_change(p.attribute, attribute, caps);
    p.attribute = attribute;
}

void append_cell_glyph(std::string& out, uint16_t cell, const terminal_capabilities& caps) {
    auto attribute = static_cast<uint8_t>(cell >> 8);
    // Without colour, black on black (0x00, also with the bold or blink bit) is written as a
    // space, since the terminal would otherwise show the character.
    bool invisible = !caps.colour && (attribute & 0x77) == 0;
    const auto ch = invisible ? uint8_t{' '} : static_cast<uint8_t>(cell & 0xFF);
    if (!caps.utf8 && caps.lines.chars[ch] != 0) {
        // Each line character leaves the set at once, so that whatever comes
        // next (a move, an attribute, a letter) finds the usual set; the
        // frame drops the switches between neighbours.
        out += caps.lines.on;
        out += caps.lines.chars[ch];
        out += caps.lines.off;
        return;
    }
    append_glyph(out, ch, caps.utf8);
}

void move_to(presenter& p, int row, int column, const uint32_t* row_cells,
             const terminal_capabilities& caps, std::string& out) {
    if (p.row == row && p.column == column) {
        return;
    }
    const int left = view_left(p.view);
    const int terminal_row = row - p.view.first_row + view_top(p.view);
    const int terminal_column = column + left;
    // The absolute move is the fallback that works from any position; coordinates equal to 1 are
    // left out where possible. On a 100 x 31 terminal the picture's first cell is "CSI 4;11H".
    std::string best = "\x1b[";
    if (terminal_row > 0 || terminal_column > 0) {
        append_number(best, terminal_row + 1);
    }
    if (terminal_column > 0) {
        best += ';';
        append_number(best, terminal_column + 1);
    }
    best += 'H';
    auto consider = [&best](const std::optional<std::string>& s) {
        if (s && s->size() < best.size()) {
            best = *s;
        }
    };
    // Only with `left` 0 can the picture's column 80 be the terminal's wrap position; in a centred
    // picture it is an ordinary column, handled by the branches below.
    if (p.column == video_columns && left == 0) {
        // Waiting to wrap: a carriage return first.
        if (p.row == row) {
            if (std::optional<std::string> h =
                    along_row(0, column, row_cells, p.attribute, left, caps)) {
                consider("\r" + *h);
            }
        } else if (p.row >= 0 && row > p.row && row - p.row <= most_steps) {
            std::string returns;
            for (int i = p.row; i < row; ++i) {
                returns += "\r\n";
            }
            if (std::optional<std::string> h = cursor_right(column, caps)) {
                consider(returns + *h);
            }
        }
    } else if (p.row == row) {
        // Only this row's own cells may be rewritten, so `row_cells` must belong to `row`.
        consider(along_row(p.column, column, row_cells, p.attribute, left, caps));
    } else if (p.row >= 0 && row > p.row && row - p.row <= most_steps) {
        std::size_t down = static_cast<std::size_t>(row - p.row);
        std::string lines;
        for (std::size_t i = 0; i < down; ++i) {
            // The literal is split because D is a hex digit and would be read as part of the
            // escape. ESC D goes down one row and keeps the column, but at the bottom margin it
            // scrolls, as a line feed does, so `row` must be one the terminal shows.
            lines += "\x1b"
                     "D";
        }
        // Without row cells, along_row offers only motions, backspaces and a carriage return.
        if (std::optional<std::string> h = along_row(p.column, column, nullptr, -1, left, caps)) {
            consider(lines + *h);
        }
        std::string returns;
        for (std::size_t i = 0; i < down; ++i) {
            returns += "\r\n";
        }
        if (std::optional<std::string> h = cursor_right(column + left, caps)) {
            consider(returns + *h);
        }
    }
    out += best;
    p.row = row;
    p.column = column;
}
