#include "platform/terminal/capabilities.h"

#include "platform/ascii.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// The capabilities read from the entry, by their index in ncurses' tables
// (and by ncurses' names for them).
namespace terminfo_flag {
enum : int { back_color_erase = 28 };
} // namespace terminfo_flag
namespace terminfo_string {
// clang-format off
enum : int {
    change_scroll_region = 3, clr_eol = 6, enter_alt_charset_mode = 25, erase_chars = 37,
    exit_alt_charset_mode = 38, parm_delete_line = 106, parm_index = 109, parm_insert_line = 110,
    parm_right_cursor = 112, parm_rindex = 113, repeat_char = 121, acs_chars = 146, ena_acs = 155,
};
// clang-format on
} // namespace terminfo_string

struct string_feature {
    bool terminfo_features::*flag;
    int index;
    std::string_view ansi_form;
};

// Each feature with the capabilities it needs: it holds when the entry gives
// every one of its rows in the ANSI form.
constexpr string_feature string_features[] = {
    {&terminfo_features::erase_chars, terminfo_string::erase_chars, "\x1b[%p1%dX"},
    {&terminfo_features::erase_line, terminfo_string::clr_eol, "\x1b[K"},
    {&terminfo_features::scroll_region, terminfo_string::change_scroll_region,
     "\x1b[%i%p1%d;%p2%dr"},
    {&terminfo_features::scroll_region, terminfo_string::parm_index, "\x1b[%p1%dS"},
    {&terminfo_features::scroll_region, terminfo_string::parm_rindex, "\x1b[%p1%dT"},
    {&terminfo_features::insert_delete_lines, terminfo_string::parm_insert_line, "\x1b[%p1%dL"},
    {&terminfo_features::insert_delete_lines, terminfo_string::parm_delete_line, "\x1b[%p1%dM"},
    {&terminfo_features::cursor_right, terminfo_string::parm_right_cursor, "\x1b[%p1%dC"},
    {&terminfo_features::repeat_char, terminfo_string::repeat_char, "%p1%c\x1b[%p2%{1}%-%db"},
};

bool locale_is_utf8(std::string_view locale) {
    std::string s(locale);
    for (char& c : s) {
        c = ascii_lower(c);
    }
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
}

int esc_delay_of(std::string_view text) {
    const std::string v(text);
    if (!v.empty()) {
        char* end = nullptr;
        long ms = std::strtol(v.c_str(), &end, 10);
        if (*end == '\0' && ms >= 0 && ms <= 10000) {
            return static_cast<int>(ms);
        }
    }
    return 25;
}

// Without an entry the name tells: dumb terminals, the VT family and the
// -m and -mono variants show no colours.
bool name_is_monochrome(std::string_view name) {
    return name == "dumb" || name.starts_with("vt") || name.ends_with("-m") ||
           name.ends_with("-mono");
}

bool shows_colour(const std::optional<std::string>& entry, const terminal_environment& env) {
    if (env.no_color || !env.term || env.term->empty()) {
        return false;
    }
    if (std::optional<int> colours = entry ? terminfo_colours_from_entry(*entry) : std::nullopt) {
        return *colours >= 8;
    }
    return !name_is_monochrome(*env.term);
}

// The Linux console and the VT family have no DECSCUSR.
bool has_cursor_shapes(const terminal_environment& env) {
    return !(env.term && (*env.term == "linux" || env.term->starts_with("vt")));
}

std::string cursor_reset_of(const std::optional<std::string>& entry, bool shapes) {
    if (!shapes) {
        return {};
    }
    std::optional<std::string> se = entry ? terminfo_extended_string(*entry, "Se") : std::nullopt;
    return se && !se->empty() ? *se : std::string("\x1b[0 q");
}

} // namespace

std::optional<terminfo_features> terminfo_features_from_entry(std::string_view b) {
    if (!terminfo_readable(b)) {
        return std::nullopt;
    }
    terminfo_features f;
    f.back_colour_erase = terminfo_standard_flag(b, terminfo_flag::back_color_erase);
    auto all_given = [&](bool terminfo_features::*flag) {
        return std::all_of(
            std::begin(string_features), std::end(string_features), [&](const string_feature& s) {
                return s.flag != flag || terminfo_standard_string(b, s.index) == s.ansi_form;
            });
    };
    for (const string_feature& s : string_features) {
        f.*s.flag = all_given(s.flag);
    }
    return f;
}

std::optional<terminfo_features> terminfo_features_of(std::string_view term) {
    std::optional<std::string> bytes = terminfo_entry(term);
    return bytes ? terminfo_features_from_entry(*bytes) : std::nullopt;
}

line_drawing line_drawing_from(std::string_view acsc, std::string_view on, std::string_view off) {
    line_drawing lines;
    if (on.empty() || off.empty()) {
        return lines;
    }
    // The VT100 set's characters: each code page 437 character that has a
    // form in it (lines of both kinds as single lines).
    struct form {
        char vt100;
        std::string_view cp437;
    };
    static constexpr form forms[] = {
        {'q', "\xC4\xCD"},         // horizontal
        {'x', "\xB3\xBA"},         // vertical
        {'l', "\xDA\xC9\xD5\xD6"}, // upper left corner
        {'k', "\xBF\xBB\xB8\xB7"}, // upper right corner
        {'m', "\xC0\xC8\xD4\xD3"}, // lower left corner
        {'j', "\xD9\xBC\xBE\xBD"}, // lower right corner
        {'t', "\xC3\xCC\xC6\xC7"}, // tee pointing right
        {'u', "\xB4\xB9\xB5\xB6"}, // tee pointing left
        {'w', "\xC2\xCB\xD1\xD2"}, // tee pointing down
        {'v', "\xC1\xCA\xCF\xD0"}, // tee pointing up
        {'n', "\xC5\xCE\xD8\xD7"}, // crossing
        {'a', "\xB1\xB2"},         // checker board
        {'h', "\xB0"},             // board of squares
        {'0', "\xDB"},             // solid block
        {'f', "\xF8"},             // degree
        {'g', "\xF1"},             // plus or minus
        {'~', "\xF9\xFA"},         // bullet
        {'y', "\xF3"},             // less than or equal
        {'z', "\xF2"},             // greater than or equal
        {'{', "\xE3"},             // pi
        {'}', "\x9C"},             // pound sterling
        {'+', "\x10"},             // arrow pointing right
        {',', "\x11"},             // arrow pointing left
        {'-', "\x1E"},             // arrow pointing up
        {'.', "\x1F"},             // arrow pointing down
    };
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        for (const form& f : forms) {
            if (f.vt100 != acsc[i] || acsc[i + 1] == '\0') {
                continue;
            }
            for (char ch : f.cp437) {
                lines.chars[static_cast<uint8_t>(ch)] = acsc[i + 1];
            }
        }
    }
    if (std::find_if(lines.chars.begin(), lines.chars.end(), [](char c) { return c != 0; }) !=
        lines.chars.end()) {
        lines.on = on;
        lines.off = off;
    }
    return lines;
}

terminal_capabilities capabilities_of(const std::optional<std::string>& entry,
                                      const terminal_environment& env,
                                      const terminal_answers& answers) {
    terminal_capabilities c;
    c.colour = shows_colour(entry, env);
    c.utf8 = locale_is_utf8(env.locale);
    c.cursor_shapes = has_cursor_shapes(env);
    c.default_07 = env.kind == screen_kind::normal;
    if (entry) {
        c.terminal = terminfo_features_from_entry(*entry).value_or(terminfo_features{});
        if (!c.utf8) {
            c.lines = line_drawing_from(
                terminfo_standard_string(*entry, terminfo_string::acs_chars),
                terminfo_standard_string(*entry, terminfo_string::enter_alt_charset_mode),
                terminfo_standard_string(*entry, terminfo_string::exit_alt_charset_mode));
        }
        c.lines_enable = terminfo_standard_string(*entry, terminfo_string::ena_acs);
    }
    c.cursor_reset = cursor_reset_of(entry, c.cursor_shapes);
    c.repeat_claimed = c.terminal.repeat_char;
    c.terminal.repeat_char = c.repeat_claimed && answers.repeats_ascii;
    c.repeat_utf8 = c.terminal.repeat_char && c.utf8 && answers.repeats_utf8;
    c.keyboard_protocol = answers.keyboard_protocol;
    c.esc_delay_ms = esc_delay_of(env.esc_delay);
    return c;
}

terminal_environment environment_now(screen_kind kind) {
    terminal_environment env;
    if (const char* t = std::getenv("TERM")) {
        env.term = t;
    }
    const char* no_color = std::getenv("NO_COLOR");
    env.no_color = no_color && *no_color;
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        if (const char* v = std::getenv(name); v && *v) {
            env.locale = v;
            break;
        }
    }
    if (const char* d = std::getenv("ESCDELAY")) {
        env.esc_delay = d;
    }
    env.kind = kind;
    return env;
}
