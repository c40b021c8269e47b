// Keys of the screen layer. A key of the PC is named by the code the BIOS
// gives for it: scan code in the high byte, character in the low byte (0 for
// an extended key). The key value that kbd_wait returns is the character code
// of an ordinary key or the scan code x 256 of an extended key (key_value).
#pragma once

#include "platform/machine/mouse.h"

#include <cstdint>

// The keys that the programs name, as the BIOS gives them.
inline constexpr uint16_t key_backspace = 0x0E08;
inline constexpr uint16_t key_tab = 0x0F09;
inline constexpr uint16_t key_enter = 0x1C0D;
inline constexpr uint16_t key_esc = 0x011B;
inline constexpr uint16_t key_shift_tab = 0x0F00;
inline constexpr uint16_t key_f1 = 0x3B00;
inline constexpr uint16_t key_f2 = 0x3C00;
inline constexpr uint16_t key_f3 = 0x3D00;
inline constexpr uint16_t key_f4 = 0x3E00;
inline constexpr uint16_t key_f5 = 0x3F00;
inline constexpr uint16_t key_f6 = 0x4000;
inline constexpr uint16_t key_f7 = 0x4100;
inline constexpr uint16_t key_f8 = 0x4200;
inline constexpr uint16_t key_f9 = 0x4300;
inline constexpr uint16_t key_f10 = 0x4400;
inline constexpr uint16_t key_f11 = 0x8500;
inline constexpr uint16_t key_f12 = 0x8600;
inline constexpr uint16_t key_home = 0x4700;
inline constexpr uint16_t key_up = 0x4800;
inline constexpr uint16_t key_pgup = 0x4900;
inline constexpr uint16_t key_left = 0x4B00;
inline constexpr uint16_t key_keypad5 = 0x4C00;
inline constexpr uint16_t key_right = 0x4D00;
inline constexpr uint16_t key_end = 0x4F00;
inline constexpr uint16_t key_down = 0x5000;
inline constexpr uint16_t key_pgdn = 0x5100;
inline constexpr uint16_t key_ins = 0x5200;
inline constexpr uint16_t key_del = 0x5300;
inline constexpr uint16_t key_ctrl_end = 0x7500;
inline constexpr uint16_t key_ctrl_home = 0x7700;

// The character of a key (0 for an extended key) and its scan code.
constexpr uint8_t key_char(uint16_t key) {
    return static_cast<uint8_t>(key & 0xFF);
}
constexpr uint8_t key_scan(uint16_t key) {
    return static_cast<uint8_t>(key >> 8);
}

// The key value of a key: its character, or its scan code x 256 when it has
// none. A key value is its own key value.
constexpr uint16_t key_value(uint16_t key) {
    return key_char(key) != 0 ? key_char(key) : static_cast<uint16_t>(key_scan(key) << 8);
}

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
