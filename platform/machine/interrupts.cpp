#include "platform/machine/interrupts.h"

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

void set_stack_overflow_handler(interrupt_handler handler) {
    install_signal_handlers();
    set_stack_overflow_action(handler);
}
