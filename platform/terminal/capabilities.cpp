#include "platform/terminal/capabilities.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

bool locale_is_utf8(std::string_view locale) {
    std::string s(locale);
    for (char& c : s) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
