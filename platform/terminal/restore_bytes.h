// The bytes and driver settings that give the terminal back as it was found,
// and take it again after a suspend: the bytes are prepared in advance so that
// the signal handlers only write them (linux_terminal_emergency_restore,
// linux_terminal_resume).
// Internal to the real terminal.
#pragma once

#include "platform/internal.h"

// Prepares the restore and enter bytes for the screen, the capabilities
// and the modes in use; called again whenever one of them changes.
void tty_prepare_sequences();

// What gives the terminal back: the cursor's shape where the program
// changed it, then the modes.
void tty_write_restore();

// The size the terminal had before it was asked to grow, given back where it
// still has the size asked for (a size the user chose since stays).
void tty_give_size_back();

// The terminal driver in raw mode: no echo, no line editing, Ctrl-\\ a key.
void tty_raw_mode();
