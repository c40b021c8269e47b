// The real terminal behind the workstation: the controlling terminal
// (/dev/tty) in raw input mode, the presenter, the key decoder, the real-time
// clock and the bell, as the workstation's backend (its parts are the files
// that linux_terminal.h lists). Internal to platform/.
#pragma once

#include "platform/internal.h"

#include "platform/machine/workstation.h"
#include "platform/terminal/terminal.h"

const terminal_backend& linux_terminal_backend();

// Whether the terminal shows no colours (the monochrome rule of
// capabilities_of).
bool linux_terminal_monochrome();

// Which screen the program uses (before the terminal is taken over).
void linux_terminal_set_kind(screen_kind kind);

// Safe inside signal handlers.
void linux_terminal_emergency_restore(); // gives the terminal back as found
void linux_terminal_wake();              // ends a key wait or an idle early
void linux_terminal_resume();            // after a suspend: raw mode again, redraw
void linux_terminal_resized();           // the terminal's size changed
// Ctrl-C typed: true where it ends the program (the request to enlarge the
// terminal shows and the program never acts on Ctrl-Break).
bool linux_terminal_break_leaves();

// The program never acts on Ctrl-Break.
void linux_terminal_break_ignored();
