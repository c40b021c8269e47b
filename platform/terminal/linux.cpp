/*
 * Gathers the terminal functions into one constant backend table, whose entries are matched by
 * position, and answers what is needed before takeover.
 */
#include "platform/terminal/linux.h"

#include "platform/terminal/bell.h"
#include "platform/terminal/frames.h"
#include "platform/terminal/linux_terminal.h"
#include "platform/terminal/terminal_input.h"
#include "platform/terminal/tty.h"
#include "platform/terminal/wall_clock.h"

namespace {

const terminal_backend real_backend{tty_screen_used,   tty_present_now, tty_touched, tty_fetch_keys,
                                    tty_read_clock,    tty_idle,        tty_speaker, tty_ring,
                                    tty_picture_shown, tty_restore};

} // namespace

const terminal_backend& linux_terminal_backend() {
    return real_backend;
}

bool linux_terminal_monochrome() {
    if (!tty().owned) {
        tty_decide_capabilities();
    }
    return !tty().caps.colour;
}

// Capabilities are decided from this kind, so a change shows in them only at the next
// tty_decide_capabilities.
void linux_terminal_set_kind(screen_kind kind) {
    tty().kind = kind;
}
