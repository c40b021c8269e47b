#include "lib/keyboard.h"

#include "lib/breaks.h"
#include "platform/bios_keyboard.h"

#include <vector>

namespace {

bool keepdirs_keys = false; // E0h keys with a scan code count as extended
bool enhanced_read = false;

uint16_t read_bios_key() {
    return enhanced_read ? bios_key_read_enhanced() : bios_key_read();
}

// The key value of a BIOS key: its character, or its scan code x 256.
uint16_t key_value(uint16_t bios_key, bool keypad_as_cursor) {
    auto ch = static_cast<uint8_t>(bios_key & 0xFF);
    auto scan = static_cast<uint8_t>(bios_key >> 8);
    if (keypad_as_cursor && scan >= 0x47 && scan <= 0x53 && scan != 0x4A && scan != 0x4E) {
        ch = 0;
    }
    if (keepdirs_keys && ch == 0xE0 && scan != 0) {
        ch = 0;
    }
    return ch != 0 ? ch : static_cast<uint16_t>(scan << 8);
}

uint16_t wait_for_key(bool keypad_as_cursor) {
    uint16_t value = 0;
    do {
        brk_check();
        value = key_value(read_bios_key(), keypad_as_cursor);
        brk_check();
    } while (value == 0);
    return value;
}

} // namespace

uint16_t kbd_wait() {
    return wait_for_key(false);
}

uint16_t kbd_wait_keypad() {
    return wait_for_key(true);
}

uint16_t kbd_poll() {
    uint16_t value = 0;
    do {
        brk_check();
        uint16_t waiting = 0;
        if (!bios_key_status(waiting)) {
            return 0;
        }
        value = key_value(read_bios_key(), false);
    } while (value == 0);
    return value;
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
