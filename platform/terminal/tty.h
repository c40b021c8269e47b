// The controlling terminal's ownership: opened and taken over (the screen,
// the input in raw mode, standard error shown on it), and its size read.
// Giving it back is the last frame's (frames.h). Internal to the real
// terminal.
#pragma once

#include "platform/internal.h"

// The terminal's input is the program's: keys as they are typed, unechoed,
// and the keypad in application mode.
void tty_take_input();

// A blank picture on the same terminal.
void tty_fresh_picture();

// Takes the terminal over: the chosen screen and a blank picture, with raw
// input; the first time on the normal screen, the user's lines as they stand
// and the input left to the user.
bool tty_take_over();

// The normal screen is taken over as soon as the program shows anything on it.
void tty_screen_used();

// Whether the terminal can show the picture now: false while it shows the
// request to enlarge it.
bool tty_picture_shown();

// Reads the terminal's size again after a change: the view and whether the
// picture fits.
void tty_check_size();
