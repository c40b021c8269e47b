// Frame pacing: what the program wrote goes to the terminal at most every
// 16 ms, at once when the program waits or reads the clock, and on the
// normal screen before its first clear as the text it is; at the end the last
// frame, and the terminal given back. Internal to the
// real terminal.
#pragma once

#include "platform/internal.h"

// Sends the frame now (taking the terminal over first where needed).
void tty_present_now();

// The program wrote to the screen: a frame where 16 ms have passed.
void tty_touched();

// Gives the terminal back as it was found: the last frame, the final cursor on
// the normal screen, the size and modes, the driver's settings.
void tty_restore();
