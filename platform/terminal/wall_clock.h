// The real-time clock in BIOS ticks and the idle wait of the real
// terminal. Internal to the real terminal.
#pragma once

#include "platform/internal.h"

#include "platform/machine/clock.h"
#include <cstdint>

// The time of day in ticks and whether midnight passed since the last read;
// what the program drew is shown first.
time_of_day tty_read_clock();

// Waits `ticks` (ended early by a Ctrl-Break), showing the picture and
// reading the keys meanwhile.
void tty_idle(uint32_t ticks);
