// The terminal's input: bytes read and decoded into keys and clicks, the
// interrupt and suspend characters of a keyboard protocol turned into the
// terminal driver's signals, and the waits for input. Internal to the real
// terminal.
#pragma once

#include "platform/internal.h"

#include <string_view>

// Decodes bytes that the terminal sent into keys and clicks for the workstation.
void tty_feed_keys(std::string_view bytes);

// Waits up to timeout_ms (-1: no limit) for terminal input or a wake-up and
// decodes what came. Returns false when woken by a Ctrl-Break.
bool tty_wait_input(int timeout_ms);

// The backend's key fetch: what has been typed, or with `wait` a wait for a
// key or click (Esc where there is no terminal to read).
void tty_fetch_keys(bool wait);
