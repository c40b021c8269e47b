#include "lib/screen/breaks.h"

#include "lib/runtime/fatal.h"
#include "platform/machine/interrupts.h"
#include "platform/machine/keyboard.h"
#include "platform/terminal/terminal.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t break_pending = 0;
bool break_ignored = false;

constexpr uint8_t replaced_vectors[3] = {0x1B, 0x23, 0x24};
interrupt_handler saved_vectors[3] = {};
bool installed = false;

void on_ctrl_break() {
    break_pending = 1;
}

// DOS never ends the program for Ctrl-C.
void on_ctrl_c() {}

// A critical error fails the DOS call with its error number (19 to 31); the
// user is never asked.
void on_critical_error() {}

} // namespace

void brk_install() {
    constexpr interrupt_handler handlers[3] = {on_ctrl_break, on_ctrl_c, on_critical_error};
    for (int i = 0; i < 3; ++i) {
        saved_vectors[i] = dos_get_vector(replaced_vectors[i]);
        dos_set_vector(replaced_vectors[i], handlers[i]);
    }
    installed = true;
    (void)dos_input_status(); // asked only so that DOS looks for a Ctrl-Break now
}

void brk_restore() {
    if (!installed) {
        return;
    }
    for (int i = 0; i < 3; ++i) {
        dos_set_vector(replaced_vectors[i], saved_vectors[i]);
    }
    installed = false;
}

bool brk_take_pending() {
    if (break_ignored || !break_pending) {
        return false;
    }
    break_pending = 0;
    return true;
}

void brk_check() {
    if (brk_take_pending()) {
        fatal_exit(text_break);
    }
}

void brk_ignore() {
    break_ignored = true;
    // Then only the request to enlarge a small terminal can be left with Ctrl-C.
    terminal_break_ignored();
}
