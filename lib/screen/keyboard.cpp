#include "lib/screen/keyboard.h"

#include "lib/screen/breaks.h"
#include "lib/screen/mouse.h"
#include "platform/machine/keyboard.h"
#include "platform/machine/mouse.h"

#include <vector>

namespace {

bool keepdirs_keys = false; // E0h keys with a scan code count as extended
bool enhanced_read = false;

uint16_t read_bios_key() {
    return enhanced_read ? bios_key_read_enhanced() : bios_key_read();
}

// The key value of a key read from the BIOS, with the numeric keypad as
// cursor keys when asked and, for keepdirs, E0h keys as extended keys.
uint16_t read_value(uint16_t bios_key, bool keypad_as_cursor) {
    const uint8_t scan = key_scan(bios_key);
    const bool keypad_cursor =
        keypad_as_cursor && scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E;
    const bool enhanced_extended = keepdirs_keys && key_char(bios_key) == 0xE0 && scan != 0;
    return keypad_cursor || enhanced_extended ? static_cast<uint16_t>(scan << 8)
                                              : key_value(bios_key);
}

// The mouse events a caller of kbd_wait_input gets: left presses (with
// their double clicks) and wheel turns.
bool handed_to_caller(const mouse_event& e) {
    return (e.action == mouse_action::press && e.button == mouse_left) ||
           e.action == mouse_action::wheel_up || e.action == mouse_action::wheel_down;
}

// The next key value, in the order keys and mouse events came: a click on
// a key line label or on a box's "[Esc]" line is its key; other mouse
// events go to `mouse` when the caller gives one (the result is then 0) and
// are dropped otherwise. Without `wait`, returns 0 when nothing is waiting.
uint16_t next_input(bool wait, bool keypad_as_cursor, mouse_event* mouse) {
    for (;;) {
        brk_check();
        // One look at the terminal, when no key waits, brings in keys and
        // mouse events alike.
        uint16_t waiting = 0;
        const bool key_waiting = bios_key_status(waiting);
        mouse_event event;
        if (mouse_read_event(event)) {
            bool inside_box = false;
            if (const uint16_t key = mouse_click_key(event, inside_box)) {
                return key;
            }
            if (mouse != nullptr && !inside_box && handed_to_caller(event)) {
                *mouse = event;
                return 0;
            }
            continue;
        }
        if (key_waiting) {
            const uint16_t value = read_value(read_bios_key(), keypad_as_cursor);
            brk_check();
            if (value != 0) {
                return value;
            }
            continue;
        }
        if (!wait) {
            return 0;
        }
        mouse_wait_input();
    }
}

} // namespace

uint16_t kbd_wait() {
    return next_input(true, false, nullptr);
}

uint16_t kbd_wait_keypad() {
    return next_input(true, true, nullptr);
}

uint16_t kbd_wait_input(mouse_event& mouse, bool keypad_as_cursor) {
    return next_input(true, keypad_as_cursor, &mouse);
}

uint16_t kbd_poll() {
    return next_input(false, false, nullptr);
}

void kbd_detect_enhanced() {
    keepdirs_keys = true;
    if (!bios_key_store(0xFFFF)) {
        return;
    }
    // The keys that were waiting come out before the marker; they go back in
    // the order they were read.
    std::vector<uint16_t> kept;
    for (uint16_t key = bios_key_read_enhanced(); key != 0xFFFF; key = bios_key_read_enhanced()) {
        kept.push_back(key);
    }
    enhanced_read = true;
    for (uint16_t key : kept) {
        (void)bios_key_store(key); // the keys just read out always fit again
    }
}
