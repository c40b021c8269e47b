// What the terminal can do, decided in one place: a pure function of its
// terminfo entry, the environment and what the terminal answered when
// asked. The presenter draws by this record and the key decoder reads by
// it; nothing else looks at TERM, the locale or the entry.
#pragma once

#include "platform/internal.h"

#include "platform/terminal/terminal.h"
#include "platform/terminal/terminfo.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

// The capabilities the presenter uses beyond placing the cursor and writing
// characters. A string capability counts only when the entry gives it in the
// ANSI form the presenter sends.
struct terminfo_features {
    bool back_colour_erase = false;   // bce: erasing fills with the current background
    bool erase_chars = false;         // ech: ESC [ n X
    bool erase_line = false;          // el: ESC [ K
    bool scroll_region = false;       // csr, indn and rin: ESC [ t ; b r, ESC [ n S / T
    bool insert_delete_lines = false; // il and dl: ESC [ n L / M
    bool cursor_right = false;        // cuf: ESC [ n C
    bool repeat_char = false;         // rep: the character, then ESC [ n-1 b
    bool operator==(const terminfo_features&) const = default;
};

// The features of the terminal type; absent when no entry is found or it
// cannot be read.
std::optional<terminfo_features> terminfo_features_of(std::string_view term);

// The features from the bytes of a compiled entry; absent when they are not one.
std::optional<terminfo_features> terminfo_features_from_entry(std::string_view entry);

// Lines and a few signs drawn with the terminal's alternate character set
// (terminfo's acsc, smacs and rmacs), for a terminal that shows no UTF-8.
struct line_drawing {
    std::array<char, 256> chars{}; // the set's character for a code page 437 one, 0: none
    std::string on, off;           // smacs and rmacs
};

// The line drawing that an entry's acsc, smacs and rmacs give: the
// VT100 line characters, double lines as single ones (the set has no double
// form), and the signs the entry's set has. Empty (no characters) without
// all three.
line_drawing line_drawing_from(std::string_view acsc, std::string_view on, std::string_view off);

struct terminal_capabilities {
    bool colour = true;          // false: the monochrome rendering of mode 7
    bool utf8 = true;            // code page 437 glyphs as Unicode, else ASCII
    bool cursor_shapes = true;   // DECSCUSR: block and underline cursors
    bool default_07 = false;     // the normal screen: attribute 07h is the terminal's own colours
    terminfo_features terminal;  // what the terminal can do beyond CUP and SGR
    bool repeat_utf8 = false;    // REP repeats a UTF-8 character too (asked of the terminal)
    line_drawing lines;          // without UTF-8: the alternate character set, where there is one
    std::string lines_enable{};  // enacs: what makes the alternate set usable, sent once
    std::string cursor_reset{};  // what gives the user's cursor shape back; empty without shapes
    bool repeat_claimed = false; // the entry claims REP: the terminal is asked whether it does
    bool keyboard_protocol = false; // the progressive keyboard protocol's first level is on
    int esc_delay_ms = 25;          // how long a lone Esc waits for the rest of a sequence
};

// The environment the terminal is judged by.
struct terminal_environment {
    std::optional<std::string_view> term{}; // TERM
    bool no_color = false;                  // NO_COLOR set and not empty
    std::string_view locale{};              // the first of LC_ALL, LC_CTYPE and LANG that is set
    std::string_view esc_delay{};           // ESCDELAY
    screen_kind kind = screen_kind::normal;
};

// What the terminal answered when asked.
struct terminal_answers {
    bool repeats_ascii = false;     // REP repeated an ASCII character
    bool repeats_utf8 = false;      // and a box character in UTF-8
    bool keyboard_protocol = false; // it speaks the progressive keyboard protocol
};

// The capabilities of a terminal with terminfo entry `entry` (absent: none
// was found) in `env`, after it answered `answers`. The monochrome rule:
// NO_COLOR, no TERM, an entry of fewer than 8 colours, or without an entry a
// name of a monochrome kind (dumb, vt..., ...-m, ...-mono).
terminal_capabilities capabilities_of(const std::optional<std::string>& entry,
                                      const terminal_environment& env,
                                      const terminal_answers& answers);

// The environment of this process (its strings last as long as it does).
terminal_environment environment_now(screen_kind kind);
