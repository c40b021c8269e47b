// The controlling terminal's ownership: opened and taken over with its
// input in raw mode, given back at the end. Internal to the real terminal.
#pragma once

#include "platform/internal.h"

// The pipe that wakes a wait (linux_terminal_wake writes to it).
void tty_make_pipe();

// Empties the wake-up pipe.
void tty_drain_pipe();

// The terminal driver in raw mode: no echo, no line editing, Ctrl-\\ a key.
void tty_raw_mode();

// The terminal's input is the program's: keys as they are typed, unechoed,
// and the keypad in application mode.
void tty_take_input();

// A blank picture on the same terminal.
void tty_fresh_picture();

// Takes the terminal over: the chosen screen and a blank picture, with raw
// input; the first time on the normal screen, the user's lines as they stand
// and the input left to the user.
bool tty_take_over();

// Gives the terminal back as it was found: the last frame, the final cursor on
// the normal screen, the size and modes, the driver's settings.
void tty_restore();

// The normal screen is taken over as soon as the program shows anything on it.
void tty_screen_used();

// Whether the terminal can show the picture now: false while it shows the
// request to enlarge it.
bool tty_picture_shown();
