// The terminal's input: its bytes read (a late cursor report taken out) and
// handed to the key feed, and the waits for keys, clicks and wake-ups. Internal to the real
// terminal.
#pragma once

#include "platform/internal.h"

#include <string_view>

// Waits up to timeout_ms (-1: no limit) for terminal input or a wake-up and
// decodes what came. Returns false when woken by a Ctrl-Break.
bool tty_wait_input(int timeout_ms);

// The backend's key fetch: what has been typed, or with `wait` a wait for a
// key or click (Esc where there is no terminal to read).
void tty_fetch_keys(bool wait);
