/*
 * Holds the interrupt handlers that signal handlers look up, and derives the input status from the
 * keyboard service. Signal handlers are installed before a handler is stored.
 */
#include "platform/machine/interrupts.h"

#include "platform/machine/keyboard.h"
#include "platform/machine/signals.h"

#include <array>
#include <atomic>

namespace {

// Atomic because on_divide reads it inside a signal handler.
std::array<std::atomic<interrupt_handler>, 256> vectors{};

} // namespace

interrupt_handler dos_get_vector(uint8_t number) {
    return vectors[number].load();
}

void dos_set_vector(uint8_t number, interrupt_handler handler) {
    install_signal_handlers();
    vectors[number].store(handler);
}

uint8_t dos_input_status() {
    uint16_t key = 0;
    return bios_key_status(key) ? 0xFF : 0x00;
}

void set_stack_overflow_handler(interrupt_handler handler) {
    install_signal_handlers();
    set_stack_overflow_action(handler);
}
