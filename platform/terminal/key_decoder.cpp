#include "platform/terminal/key_decoder.h"

#include "platform/machine/keys.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/mouse_report.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

// Scan codes of the US keyboard for the ASCII characters 20h to 7Eh.
constexpr std::array<uint8_t, 95> ascii_scan = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35, // ' '../
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35, // 0..?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // @..O
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C, // P.._
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18, // `..o
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29, // p..~
};

constexpr uint16_t extended(uint8_t scan) {
    return static_cast<uint16_t>(scan << 8);
}

enum modifier : unsigned { shift = 1, alt = 2, ctrl = 4 };

// The editing and cursor keys, with their scan codes plain, with Ctrl and
// with Alt (Shift gives the plain key, as on the PC).
enum class pad { home, up, pgup, left, centre, right, end, down, pgdn, ins, del };
struct pad_codes {
    uint8_t plain, ctrl, alt;
};
constexpr std::array<pad_codes, 11> pad_scan = {{
    {0x47, 0x77, 0x97},
    {0x48, 0x8D, 0x98},
    {0x49, 0x84, 0x99},
    {0x4B, 0x73, 0x9B},
    {0x4C, 0x8F, 0x00},
    {0x4D, 0x74, 0x9D},
    {0x4F, 0x75, 0x9F},
    {0x50, 0x91, 0xA0},
    {0x51, 0x76, 0xA1},
    {0x52, 0x92, 0xA2},
    {0x53, 0x93, 0xA3},
}};

uint16_t pad_key(pad p, unsigned mods) {
    const pad_codes& c = pad_scan[static_cast<int>(p)];
    if (mods & ctrl) {
        return extended(c.ctrl);
    }
    if ((mods & alt) && c.alt) {
        return extended(c.alt);
    }
    return extended(c.plain);
}

// F1 to F12 (n 1-based) with modifiers.
uint16_t function_key(int n, unsigned mods) {
    if (n <= 10) {
        uint8_t base = (mods & alt) ? 0x68 : (mods & ctrl) ? 0x5E : (mods & shift) ? 0x54 : 0x3B;
        return extended(static_cast<uint8_t>(base + n - 1));
    }
    uint8_t base = (mods & alt) ? 0x8B : (mods & ctrl) ? 0x89 : (mods & shift) ? 0x87 : 0x85;
    return extended(static_cast<uint8_t>(base + n - 11));
}

// The final letter of CSI or SS3 forms: cursor keys, Home, End, F1 to F4.
std::optional<uint16_t> letter_key(char final, unsigned mods) {
    switch (final) {
    case 'A': return pad_key(pad::up, mods);
    case 'B': return pad_key(pad::down, mods);
    case 'C': return pad_key(pad::right, mods);
    case 'D': return pad_key(pad::left, mods);
    case 'E': return pad_key(pad::centre, mods);
    case 'H': return pad_key(pad::home, mods);
    case 'F': return pad_key(pad::end, mods);
    case 'P': return function_key(1, mods);
    case 'Q': return function_key(2, mods);
    case 'R': return function_key(3, mods);
    case 'S': return function_key(4, mods);
    case 'Z': return key_shift_tab;
    default: return std::nullopt;
    }
}

// CSI n ~ (and rxvt's n $, n ^, n @).
std::optional<uint16_t> tilde_key(int n, unsigned mods) {
    switch (n) {
    case 1:
    case 7: return pad_key(pad::home, mods);
    case 2: return pad_key(pad::ins, mods);
    case 3: return pad_key(pad::del, mods);
    case 4:
    case 8: return pad_key(pad::end, mods);
    case 5: return pad_key(pad::pgup, mods);
    case 6: return pad_key(pad::pgdn, mods);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15: return function_key(n - 10, mods);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21: return function_key(n - 11, mods);
    case 23:
    case 24: return function_key(n - 12, mods);
    // rxvt and the Linux console send Shift-F3 to Shift-F10 as F13 to F20.
    case 25:
    case 26: return function_key(n - 22, mods | shift);
    case 28:
    case 29: return function_key(n - 23, mods | shift);
    case 31:
    case 32:
    case 33:
    case 34: return function_key(n - 24, mods | shift);
    default: return std::nullopt;
    }
}

// SS3 keys of the keypad in application mode: the digit keys as the PC
// keypad gives them with NumLock on.
std::optional<uint16_t> keypad_key(char final) {
    struct entry {
        char final;
        uint16_t key;
    };
    static constexpr entry table[] = {
        {'p', 0x5230}, {'q', 0x4F31}, {'r', 0x5032}, {'s', 0x5133}, {'t', 0x4B34}, {'u', 0x4C35},
        {'v', 0x4D36}, {'w', 0x4737}, {'x', 0x4838}, {'y', 0x4939}, {'n', 0x532E}, {'M', key_enter},
        {'k', 0x4E2B}, {'m', 0x4A2D}, {'j', 0x372A}, {'o', 0x352F},
    };
    for (const entry& e : table) {
        if (e.final == final) {
            return e.key;
        }
    }
    return std::nullopt;
}

uint16_t control_key(unsigned char c);

// Alt and a digit, 1 to 9 and 0: F1 to F10, for the terminals that keep
// their function keys for themselves (the PC's Alt-digit codes have no use).
uint16_t alt_digit_key(char digit) {
    return function_key(digit == '0' ? 10 : digit - '0', 0);
}

// Alt and a key, as the PC gives it: character 0 and a scan code. The keys
// of the digit row (minus, equals; the digits give F1 to F10) have scan
// codes 82h and 83h with Alt (78h to 81h with Shift), Tab has A5h; any other
// key keeps its own scan code. A key without a scan code (a character above
// 7Fh) has no Alt form.
std::optional<uint16_t> alt_key(uint16_t plain) {
    const auto scan = static_cast<uint8_t>(plain >> 8);
    if (scan == 0) {
        return std::nullopt;
    }
    // The digit row's digits only: a keypad digit keeps its own scan code.
    const auto ch = static_cast<char>(plain & 0xFF);
    if (scan >= 0x02 && scan <= 0x0B && ch >= '0' && ch <= '9') {
        return alt_digit_key(ch);
    }
    if ((plain & 0xFF) == 0x09) {
        return extended(0xA5);
    }
    if (scan >= 0x02 && scan <= 0x0D) {
        return extended(static_cast<uint8_t>(scan + 0x76));
    }
    return extended(scan);
}

// Result of looking at the start of the pending bytes.
struct parsed {
    std::size_t length;          // bytes used; 0: more bytes are needed
    std::optional<uint16_t> key; // nothing: dropped
    std::optional<mouse_event> mouse = std::nullopt;
    bool twice = false; // the key comes twice (a double Esc)
};

constexpr std::size_t longest_sequence = 32;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Parameters "n;m" of a CSI or SS3 form; the modifier is m - 1.
struct params {
    int first = 0;
    unsigned mods = 0;
    bool valid = true;
};

// The largest parameter any key has (the last Unicode character); a
// larger one makes the sequence invalid, and its digits stop counting.
constexpr int largest_param = 0x10FFFF;

// The modifiers of a parameter m (m - 1: Shift 1, Alt 2, Ctrl 4). xterm's
// Meta (8) and the progressive protocol's Meta (32) count as Alt; Hyper and
// the lock keys (Caps Lock 64, Num Lock 128) change no key.
unsigned modifiers_of(int value) {
    const unsigned bits = value > 0 ? static_cast<unsigned>(value - 1) : 0;
    return (bits & (shift | alt | ctrl)) | ((bits & (8 | 32)) ? unsigned{alt} : 0U);
}

params read_params(std::string_view text) {
    params p;
    int field = 0;
    int value = 0;
    for (char c : text) {
        if (is_digit(c)) {
            // Saturates: a parameter of any length stays a number.
            if (value <= largest_param) {
                value = value * 10 + (c - '0');
            }
            if (value > largest_param) {
                p.valid = false;
            }
        } else if (c == ';') {
            if (field == 0) {
                p.first = value;
            }
            ++field;
            value = 0;
        } else {
            p.valid = false;
        }
    }
    if (field == 0) {
        p.first = value;
    } else if (field == 1) {
        p.mods = modifiers_of(value);
    } else {
        p.valid = false;
    }
    return p;
}

// The keypad's own keys in the progressive keyboard protocol (CSI code u,
// codes 57399 to 57427): the digits, operators and Enter as the PC keypad
// gives them with NumLock on, the editing and cursor keys as those keys.
std::optional<uint16_t> protocol_keypad_key(int code, unsigned mods) {
    constexpr int first = 57399;
    constexpr std::array<char, 17> typed = {'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x',
                                            'y', 'n', 'o', 'j', 'm', 'k', 'M', '='};
    constexpr std::array<pad, 11> pads = {pad::left, pad::right, pad::up,    pad::down,
                                          pad::pgup, pad::pgdn,  pad::home,  pad::end,
                                          pad::ins,  pad::del,   pad::centre};
    const int at = code - first;
    if (at < 0 || at >= static_cast<int>(typed.size() + 1 + pads.size())) {
        return std::nullopt;
    }
    if (at < static_cast<int>(typed.size())) {
        const char final = typed[static_cast<std::size_t>(at)];
        const uint16_t key = final == '=' ? key_for_character('=') : *keypad_key(final);
        return (mods & alt) ? alt_key(key) : key;
    }
    if (at == static_cast<int>(typed.size())) {
        return key_for_character(','); // the keypad's separator
    }
    return pad_key(pads[static_cast<std::size_t>(at) - typed.size() - 1], mods);
}

// xterm's other keys with modifiers: CSI 27 ; m ; c ~ (modifyOtherKeys) and
// CSI c ; m u, c being the key's Unicode character.
std::optional<uint16_t> other_key(std::string_view body, char final, unsigned extra) {
    if (final == '~') {
        body.remove_prefix(3);
    }
    const std::size_t split = body.find(';');
    const std::string_view code_text =
        final == '~' ? body.substr(split + 1) : body.substr(0, split);
    const std::string_view mod_text = split == std::string_view::npos ? std::string_view{}
                                      : final == '~'                  ? body.substr(0, split)
                                                                      : body.substr(split + 1);
    const params code = read_params(code_text);
    const params mod = read_params(mod_text);
    if (!code.valid || !mod.valid || code_text.empty() ||
        mod_text.find(';') != std::string_view::npos) {
        return std::nullopt;
    }
    const unsigned mods = modifiers_of(mod.first) | extra;
    if (std::optional<uint16_t> keypad = protocol_keypad_key(code.first, mods)) {
        return keypad;
    }
    const int ch = code.first == 0x7F ? 0x7F : unicode_to_cp437(static_cast<char32_t>(code.first));
    if (ch <= 0) {
        return std::nullopt;
    }
    const uint16_t plain = key_for_character(static_cast<uint8_t>(ch));
    if (mods & alt) {
        return alt_key(plain);
    }
    if ((mods & ctrl) &&
        ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '\\' && ch <= '_'))) {
        return control_key(static_cast<unsigned char>(ch & 0x1F));
    }
    if ((mods & shift) && ch == '\t') {
        return key_shift_tab;
    }
    return plain;
}

parsed parse_csi(std::string_view s, unsigned extra) {
    // s starts with ESC [.
    if (s.size() < 3) {
        return {0, {}};
    }
    if (s[2] == '[') { // Linux console F1 to F5: ESC [ [ A..E
        if (s.size() < 4) {
            return {0, {}};
        }
        if (s[3] >= 'A' && s[3] <= 'E') {
            return {4, function_key(s[3] - 'A' + 1, extra)};
        }
        return {4, {}};
    }
    if (s[2] == 'M') { // X10 mouse report: three bytes follow
        if (s.size() < 6) {
            return {0, {}};
        }
        return {6,
                {},
                mouse_report_x10(static_cast<unsigned char>(s[3]), static_cast<unsigned char>(s[4]),
                                 static_cast<unsigned char>(s[5]))};
    }
    std::size_t i = 2;
    while (i < s.size() &&
           (is_digit(s[i]) || s[i] == ';' || (s[i] >= 0x3C && s[i] <= 0x3F) || s[i] == ':')) {
        ++i;
    }
    if (i == s.size()) {
        return {s.size() > longest_sequence ? s.size() : 0, {}};
    }
    char final = s[i];
    std::string_view body = s.substr(2, i - 2);
    params p = read_params(body);
    if (final >= 0x20 && final <= 0x2F && final != '$') {
        // Intermediate bytes: no key of ours has them; skip to the final byte.
        while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) {
            ++i;
        }
        if (i == s.size()) {
            return {s.size() > longest_sequence ? s.size() : 0, {}};
        }
        return {i + 1, {}};
    }
    if (static_cast<unsigned char>(final) < 0x20 || static_cast<unsigned char>(final) > 0x7E) {
        // Not a sequence after all: drop the introducer, keep the byte.
        return {i, {}};
    }
    std::size_t length = i + 1;
    if (body.starts_with('<') && (final == 'M' || final == 'm')) {
        return {length, {}, mouse_report_sgr(body.substr(1), final)};
    }
    if (final == 'u' || (final == '~' && body.starts_with("27;"))) {
        return {length, other_key(body, final, extra)};
    }
    if (!p.valid) {
        return {length, {}};
    }
    const unsigned mods = p.mods | extra;
    switch (final) {
    case '~': return {length, tilde_key(p.first, mods)};
    case '$': return {length, tilde_key(p.first, mods | shift)};
    case '^': return {length, tilde_key(p.first, mods | ctrl)};
    case '@': return {length, tilde_key(p.first, mods | ctrl | shift)};
    case 'a': return {length, pad_key(pad::up, shift | extra)};
    case 'b': return {length, pad_key(pad::down, shift | extra)};
    case 'c': return {length, pad_key(pad::right, shift | extra)};
    case 'd': return {length, pad_key(pad::left, shift | extra)};
    default:
        if (p.first > 1) {
            return {length, {}};
        }
        return {length, letter_key(final, mods)};
    }
}

parsed parse_ss3(std::string_view s, unsigned extra) {
    // s starts with ESC O.
    std::size_t i = 2;
    while (i < s.size() && (is_digit(s[i]) || s[i] == ';')) {
        ++i;
    }
    if (i == s.size()) {
        // No key's sequence is this long: drop it rather than wait for more.
        return {s.size() > longest_sequence ? s.size() : 0, {}};
    }
    char final = s[i];
    unsigned mods = 0;
    if (i > 2) {
        // Old xterm: ESC O 5 P is Ctrl-F1.
        params p = read_params(s.substr(2, i - 2));
        mods = p.mods ? p.mods : (p.first > 0 ? static_cast<unsigned>(p.first - 1) : 0);
    }
    switch (final) {
    case 'a': return {i + 1, pad_key(pad::up, ctrl | extra)};
    case 'b': return {i + 1, pad_key(pad::down, ctrl | extra)};
    case 'c': return {i + 1, pad_key(pad::right, ctrl | extra)};
    case 'd': return {i + 1, pad_key(pad::left, ctrl | extra)};
    default: break;
    }
    if (auto k = keypad_key(final)) {
        return {i + 1, (extra & alt) ? alt_key(*k) : k};
    }
    if (static_cast<unsigned char>(final) < 0x20 || static_cast<unsigned char>(final) > 0x7E) {
        return {i, {}};
    }
    return {i + 1, letter_key(final, mods | extra)};
}

// xterm's eight-bit meta form: Alt sets the character's high bit (Alt-1 is
// B1h, sent as that byte or as U+00B1 in UTF-8). Only the digits are taken
// so; other such characters are typed characters.
bool is_meta_digit(char32_t ch) {
    return ch >= 0x80 + '0' && ch <= 0x80 + '9';
}

// A UTF-8 character at the start of s.
parsed parse_utf8(std::string_view s) {
    auto b0 = static_cast<unsigned char>(s[0]);
    std::size_t n = b0 >= 0xF0 && b0 <= 0xF4 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (n == 0 || b0 > 0xF4) {
        return {1, {}};
    }
    char32_t cp = b0 & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if (i >= s.size()) {
            return {0, {}};
        }
        auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) {
            return {i, {}};
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (is_meta_digit(cp)) {
        return {n, alt_digit_key(static_cast<char>(cp - 0x80))};
    }
    int code = unicode_to_cp437(cp);
    if (code < 0) {
        return {n, {}};
    }
    return {n, key_for_character(static_cast<uint8_t>(code))};
}

uint16_t control_key(unsigned char c) {
    switch (c) {
    case 0x00: return extended(0x03); // Ctrl-@
    case 0x08:
    case 0x7F: return key_backspace;
    case 0x09: return key_tab;
    case 0x0D: return key_enter;
    case 0x0A: return 0x1C0A;
    default:
        if (c >= 1 && c <= 26) {
            return static_cast<uint16_t>(ascii_scan['A' + c - 1 - 0x20] << 8 | c);
        }
        return c; // 1Ch to 1Fh
    }
}

// A typed character (not Esc) at the start of s: a control key, ASCII, or
// UTF-8 (Latin-1 outside a UTF-8 locale).
parsed parse_character(const key_decoder& d, std::string_view s, bool whole) {
    auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x20 || c == 0x7F) {
        return {1, control_key(c)};
    }
    if (c < 0x80) {
        return {1, key_for_character(c)};
    }
    if (is_meta_digit(c)) {
        return {1, alt_digit_key(static_cast<char>(c - 0x80))};
    }
    if (!d.utf8) {
        int code = unicode_to_cp437(c);
        return {1, code < 0
                       ? std::nullopt
                       : std::optional<uint16_t>(key_for_character(static_cast<uint8_t>(code)))};
    }
    parsed p = parse_utf8(s);
    if (p.length == 0 && whole) {
        return {s.size(), {}};
    }
    return p;
}

bool introduces_sequence(char c) {
    return c == '[' || c == 'O';
}

// Whether s (starting with Esc) begins a mouse report: Esc [ < (SGR) or
// Esc [ M (X10). No key's sequence begins so.
bool starts_mouse_report(std::string_view s) {
    return s.size() >= 3 && s[1] == '[' && (s[2] == '<' || s[2] == 'M');
}

// Esc [ or Esc O and what follows. When no more bytes will come for an
// unfinished one, the bare two bytes are what a terminal sends for Alt-[ and
// Alt-O; anything longer is a key's sequence or a mouse report cut short,
// dropped whole rather than typed as characters.
parsed parse_sequence(std::string_view s, unsigned extra, bool whole) {
    parsed p = s[1] == '[' ? parse_csi(s, extra) : parse_ss3(s, extra);
    if (p.length != 0 || !whole) {
        return p;
    }
    if (s.size() == 2) {
        return {2, alt_key(key_for_character(static_cast<uint8_t>(s[1])))};
    }
    return {s.size(), {}};
}

// Esc and what follows it at once: a lone Esc, a key sequence, or Alt and a
// key. Terminals send Alt and a key as Esc followed by the key, so Esc and a
// character that arrive together are that Alt key, never the Esc key; rxvt
// and the Linux console put Esc before a whole sequence (Esc Esc [ A is
// Alt-Up). Two Escs that arrive together (a quick double press, merged by a
// slow link) are two Esc keys; so is an Esc before a mouse report, which has
// no Alt form: the report follows on its own.
parsed parse_escape(const key_decoder& d, std::string_view s, bool whole) {
    if (s.size() == 1) {
        return whole ? parsed{1, key_esc} : parsed{0, {}};
    }
    if (introduces_sequence(s[1])) {
        return parse_sequence(s, 0, whole);
    }
    if (s[1] == '\x1b') {
        if (s.size() == 2) {
            return whole ? parsed{2, key_esc, std::nullopt, true} : parsed{0, {}};
        }
        const std::string_view prefixed = s.substr(1);
        if (!introduces_sequence(s[2])) {
            return {2, key_esc, std::nullopt, true};
        }
        if (starts_mouse_report(prefixed)) {
            return {1, key_esc};
        }
        parsed p = parse_sequence(prefixed, alt, whole);
        if (p.length == 0) {
            return p;
        }
        if (prefixed.size() == 2) {
            // Esc, then Esc [ or Esc O left bare: the Esc key, then Alt-[ or Alt-O.
            return {1, key_esc};
        }
        return {p.length + 1, p.key};
    }
    parsed p = parse_character(d, s.substr(1), whole);
    if (p.length == 0) {
        return p;
    }
    return {p.length + 1, p.key ? alt_key(*p.key) : std::nullopt};
}

// One key (or a dropped sequence) from the start of s; `whole` says that no
// more bytes will come for it.
parsed parse_one(const key_decoder& d, std::string_view s, bool whole) {
    if (s[0] == '\x1b') {
        return parse_escape(d, s, whole);
    }
    return parse_character(d, s, whole);
}

// Marks a press as a double click when it pairs with the press before it;
// the press after a double click starts anew.
void note_press(key_decoder& d, mouse_event& e, int64_t now_ms) {
    if (e.action != mouse_action::press) {
        return;
    }
    const mouse_event& last = d.last_press;
    e.double_click = d.last_press_ms >= 0 && now_ms - d.last_press_ms <= d.double_click_ms &&
                     last.button == e.button && last.row == e.row && last.column == e.column;
    d.last_press = e;
    d.last_press_ms = e.double_click ? -1 : now_ms;
}

void drain(key_decoder& d, bool whole, int64_t now_ms, std::vector<uint16_t>& keys,
           std::vector<mouse_input>* mouse) {
    std::size_t at = 0;
    while (at < d.pending.size()) {
        const std::string_view rest = std::string_view(d.pending).substr(at);
        parsed p = parse_one(d, rest, whole);
        if (p.length == 0) {
            break;
        }
        if (whole && starts_mouse_report(rest) && parse_sequence(rest, 0, false).length == 0) {
            d.cut_report = rest;
        }
        if (p.key) {
            keys.push_back(*p.key);
            if (p.twice) {
                keys.push_back(*p.key);
            }
        }
        if (p.mouse) {
            note_press(d, *p.mouse, now_ms);
            if (mouse != nullptr) {
                mouse->push_back({*p.mouse, keys.size()});
            }
        }
        at += p.length;
    }
    d.pending.erase(0, at);
}

// How long an unfinished sequence may wait for its next byte: the Esc
// delay, or the longer report delay for a mouse report begun.
int64_t patience_ms(const key_decoder& d) {
    return starts_mouse_report(d.pending) ? std::max(d.esc_delay_ms, d.report_delay_ms)
                                          : d.esc_delay_ms;
}

bool expired(const key_decoder& d, int64_t now_ms) {
    return !d.pending.empty() && now_ms - d.pending_since >= patience_ms(d);
}

// The bytes that follow a mouse report dropped unfinished: those that
// complete it are dropped as well, and what comes after them is kept.
std::string_view skip_report_rest(key_decoder& d, std::string_view bytes) {
    if (d.cut_report.empty()) {
        return bytes;
    }
    const std::string report = d.cut_report + std::string(bytes);
    const std::size_t length = parse_sequence(report, 0, false).length;
    if (length == 0) {
        d.cut_report = report.size() > longest_sequence ? std::string() : report;
        return {};
    }
    const std::size_t rest = length > d.cut_report.size() ? length - d.cut_report.size() : 0;
    d.cut_report.clear();
    return bytes.substr(std::min(rest, bytes.size()));
}

} // namespace

uint16_t key_for_character(uint8_t ch) {
    if (ch >= 0x20 && ch <= 0x7E) {
        return static_cast<uint16_t>(ascii_scan[ch - 0x20] << 8 | ch);
    }
    if (ch == 0x1B) {
        return key_esc;
    }
    if (ch < 0x20 || ch == 0x7F) {
        return control_key(ch);
    }
    return ch;
}

void key_decoder_feed(key_decoder& decoder, std::string_view bytes, int64_t now_ms,
                      std::vector<uint16_t>& keys, std::vector<mouse_input>& mouse) {
    // What waited longer than the Esc delay was typed on its own.
    if (expired(decoder, now_ms)) {
        drain(decoder, true, now_ms, keys, &mouse);
    }
    decoder.pending.append(skip_report_rest(decoder, bytes));
    decoder.pending_since = now_ms;
    drain(decoder, false, now_ms, keys, &mouse);
}

void key_decoder_feed(key_decoder& decoder, std::string_view bytes, int64_t now_ms,
                      std::vector<uint16_t>& keys) {
    std::vector<mouse_input> dropped;
    key_decoder_feed(decoder, bytes, now_ms, keys, dropped);
}

void key_decoder_expire(key_decoder& decoder, int64_t now_ms, std::vector<uint16_t>& keys) {
    if (expired(decoder, now_ms)) {
        drain(decoder, true, now_ms, keys, nullptr);
    }
}

int key_decoder_timeout(const key_decoder& decoder, int64_t now_ms) {
    if (decoder.pending.empty()) {
        return -1;
    }
    int64_t left = decoder.pending_since + patience_ms(decoder) - now_ms;
    return left > 0 ? static_cast<int>(left) : 0;
}
