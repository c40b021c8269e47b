// The PC speaker through timer channel 2: on the workstation each tone rings
// the terminal bell once.
#pragma once

#include <cstdint>

// Programs channel 2 with the divisor of the 1,193,180 Hz input clock and
// switches the speaker on (gate and speaker bits).
void speaker_on(uint16_t divisor);

// Clears the speaker bit; the gate stays as it is.
void speaker_off();
