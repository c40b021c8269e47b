/*
 * Rings by writing one BEL byte if tty_take_over succeeds; switching off writes nothing.
 */
#include "platform/terminal/bell.h"

#include "platform/terminal/linux_terminal.h"
#include "platform/terminal/tty.h"

void tty_ring() {
    if (tty_take_over()) {
        tty_write_all(tty().fd, "\a", 1);
    }
}

void tty_speaker(bool on, uint16_t) {
    if (on) {
        tty_ring();
    }
}
