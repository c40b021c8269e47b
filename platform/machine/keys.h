// The keys of the PC, one vocabulary for the workstation's keyboard, the
// library, the programs and their tests. A key is named by the code the BIOS
// gives for it: scan code in the high byte, character in the low byte (0 for
// an extended key). The key value that kbd_wait returns is the character
// code of an ordinary key or the scan code x 256 of an extended key
// (key_value).
#pragma once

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
