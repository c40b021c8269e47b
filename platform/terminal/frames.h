// Frame pacing: what the program wrote goes to the terminal at most every
// 16 ms, at once when the program waits, reads the clock or ends, and on the
// normal screen before its first clear as the text it is. Internal to the
// real terminal.
#pragma once

#include "platform/internal.h"

// Reads the terminal's size again after a change: the view and whether the
// picture fits.
void tty_check_size();

// Sends the frame now (taking the terminal over first where needed).
void tty_present_now();

// The program wrote to the screen: a frame where 16 ms have passed.
void tty_touched();
