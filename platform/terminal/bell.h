// The speaker of the real terminal: a tone is the terminal's bell.
// Internal to the real terminal.
#pragma once

#include "platform/internal.h"

#include <cstdint>

// Rings the bell.
void tty_ring();

// The speaker turned on rings the bell; its frequency is not heard.
void tty_speaker(bool on, uint16_t);
