// The BIOS time of day: ticks since local midnight from real time,
// 1,573,040 a day (18.2 a second).
#pragma once

#include <cstdint>

inline constexpr uint32_t ticks_per_day = 1573040;

// 1Ah/00h: the tick count, and whether midnight passed since the last read
// (the flag is cleared by the read).
struct time_of_day {
    uint32_t ticks;
    bool midnight;
};
time_of_day bios_time_of_day();

// Blocks for about `ticks` ticks without using the processor, or less when a
// Ctrl-Break arrives; shows pending screen changes first. Callers re-read the
// clock and loop.
void bios_idle(uint32_t ticks);
