// BIOS clock ticks (18.2 a second), waits and the speaker.
#pragma once

#include <cstdint>

// brk_check, then BIOS ticks since midnight (18.2 a second, 1,573,040 a day).
uint32_t tmr_ticks();

// Waits until at least n ticks have passed since the time mark (counted
// across midnight), then renews the mark; returns 0. tmr_wait(0) returns at
// once and only renews the mark.
int tmr_wait(uint16_t n);

// tmr_wait(0).
void tmr_mark();

// Sounds frequency Hz for duration ticks and returns 0 when it has ended;
// returns 1 without sound for a frequency below 37 or above 32767.
[[nodiscard]] int snd_tone(unsigned frequency, uint16_t duration);

// Switches the speaker off.
void snd_off();
