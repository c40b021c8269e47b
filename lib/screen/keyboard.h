// The keyboard of the screen layer: waiting for a key, polling, the numeric
// keypad as cursor keys and the enhanced keyboard. Keys are named in
// platform/machine/keys.h.
#pragma once

#include "platform/machine/keys.h"
#include "platform/machine/mouse.h"

#include <cstdint>

// Waits for a key and returns its key value, never 0 (a Ctrl-Break's empty
// key is thrown away). brk_check before and after each read. A click on a
// key line label or on an open box's "[Esc]" line is that key
// (lib/screen/mouse.h); other mouse events are dropped.
uint16_t kbd_wait();

// The key value of a waiting key, or 0 when none is waiting. Never waits.
// Mouse events waiting before it are dropped or taken as their key.
uint16_t kbd_poll();

// As kbd_wait (kbd_wait_keypad when keypad_as_cursor), but a left press or
// a wheel turn that stands for no key comes back as 0 with the event in
// `mouse`; while a box is open no event comes back.
uint16_t kbd_wait_input(mouse_event& mouse, bool keypad_as_cursor);

// As kbd_wait, but the numeric keypad (scan codes 47h to 53h except 4Ah and
// 4Eh) always gives its cursor keys, whatever the NumLock state.
uint16_t kbd_wait_keypad();

// keepdirs start-up, after brk_install: from now on kbd_wait treats a key
// with character E0h and a scan code as an extended key, and, when an enhanced
// keyboard answers (the keys already waiting are kept), reads with the
// enhanced read.
void kbd_detect_enhanced();
