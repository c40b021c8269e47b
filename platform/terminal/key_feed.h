// The keyboard protocol's glue: bytes the terminal sent decoded into keys
// and clicks for the workstation, the interrupt and suspend characters that
// a keyboard protocol sends as keys turned into the terminal driver's
// signals. Internal to the real terminal.
#pragma once

#include "platform/internal.h"

#include <string_view>

// Decodes bytes that the terminal sent into keys and clicks for the workstation.
void tty_feed_keys(std::string_view bytes);
