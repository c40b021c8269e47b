#include "platform/machine/keyboard.h"

#include "platform/dos/file.h"
#include "platform/machine/workstation.h"

namespace {

constexpr std::size_t buffer_keys = 15;

uint16_t take_key() {
    workstation_state& ws = workstation();
    dos_flush_all(); // what the program wrote is out before it waits for the user
    for (;;) {
        service_breaks();
        if (!ws.keys.empty()) {
            uint16_t key = ws.keys.front();
            ws.keys.pop_front();
            ++ws.keys_taken;
            return key;
        }
        // A read that waits for a key alone does not see the mouse.
        ws.mouse.clear();
        backend().fetch_keys(true);
    }
}

} // namespace

uint16_t bios_key_read_enhanced() {
    return take_key();
}

uint16_t bios_key_read() {
    uint16_t key = take_key();
    // The standard read gives the separate cursor keys as the keypad's.
    if ((key & 0xFF) == 0xE0 && (key >> 8) != 0) {
        key &= 0xFF00;
    }
    return key;
}

bool bios_key_status(uint16_t& key) {
    workstation_state& ws = workstation();
    dos_flush_all();
    service_breaks();
    if (ws.keys.empty()) {
        backend().fetch_keys(false);
        service_breaks();
    }
    if (ws.keys.empty()) {
        return false;
    }
    key = ws.keys.front();
    return true;
}

bool bios_key_store(uint16_t key) {
    workstation_state& ws = workstation();
    if (ws.keys.size() >= buffer_keys) {
        return false;
    }
    ws.keys.push_back(key);
    return true;
}

uint8_t dos_input_status() {
    uint16_t key = 0;
    return bios_key_status(key) ? 0xFF : 0x00;
}
