/*
 * Turns one mouse report, already cut out of the input, into an event, or into nothing when it is
 * malformed or of a kind not handled. Both entry points check the numbers and fill in the place,
 * counted from 1; from_code, which they share, reads the button code. No state is kept between
 * calls.
 */
#include "platform/terminal/mouse_report.h"

#include <array>
#include <cstddef>

namespace {

constexpr unsigned button_bits = 0x03;
constexpr unsigned motion_bit = 0x20;
constexpr unsigned wheel_bit = 0x40;
constexpr unsigned extra_buttons_bit = 0x80;

// The button code of a report (modifier bits 4, 8 and 16 ignored) as an
// event, without its place.
std::optional<mouse_event> from_code(unsigned code, bool release) {
    if (code & (motion_bit | extra_buttons_bit)) {
        return std::nullopt;
    }
    mouse_event e;
    const unsigned button = code & button_bits;
    if (code & wheel_bit) {
        // 64 up, 65 down; 66 and 67 are a sideways wheel.
        if (release || button > 1) {
            return std::nullopt;
        }
        e.action = button == 0 ? mouse_action::wheel_up : mouse_action::wheel_down;
        return e;
    }
    // The X10 form has no final byte to mark a release, so there the button bits alone tell it.
    e.action = release || button == mouse_unknown ? mouse_action::release : mouse_action::press;
    e.button = static_cast<uint8_t>(button);
    return e;
}

} // namespace

std::optional<mouse_event> mouse_report_sgr(std::string_view params, char final) {
    std::array<unsigned, 3> values{};
    std::size_t field = 0;
    bool digits = false;
    for (char c : params) {
        if (c >= '0' && c <= '9') {
            values[field] = values[field] * 10 + static_cast<unsigned>(c - '0');
            // Checked at each digit, so the product cannot overflow and the later casts to 16 bits
            // lose nothing.
            if (values[field] > 9999) {
                return std::nullopt;
            }
            digits = true;
        } else if (c == ';' && digits && field < 2) {
            ++field;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    // Exactly three numbers: "0;5;3" passes, "0;5" and "0;5;" do not.
    if (field != 2 || !digits || values[1] == 0 || values[2] == 0) {
        return std::nullopt;
    }
    std::optional<mouse_event> e = from_code(values[0], final == 'm');
    if (e) {
        e->column = static_cast<uint16_t>(values[1]);
        e->row = static_cast<uint16_t>(values[2]);
    }
    return e;
}

std::optional<mouse_event> mouse_report_x10(unsigned char b, unsigned char x, unsigned char y) {
    // A b below 32 would wrap around in the unsigned subtraction; x = 33 is column 1.
    if (b < 32 || x <= 32 || y <= 32) {
        return std::nullopt;
    }
    std::optional<mouse_event> e = from_code(b - 32u, false);
    if (e) {
        e->column = static_cast<uint16_t>(x - 32);
        e->row = static_cast<uint16_t>(y - 32);
    }
    return e;
}
