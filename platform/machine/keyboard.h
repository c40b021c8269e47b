// The BIOS keyboard service of the workstation. A BIOS key is scan code x 256
// + character code (character 0 for an extended key); the keys come from the
// terminal, decoded into the keys of a PC keyboard. A Ctrl-Break press leaves
// the key 0 in the buffer. Waiting reads show pending screen changes first and
// block without using the processor.
#pragma once

#include <cstdint>

// 00h / 10h: waits for a key and removes it from the buffer. The enhanced
// read also delivers the keys of the enhanced keyboard (F11, F12, E0h cursor
// keys); the standard read gives those as the standard keys.
uint16_t bios_key_read();
uint16_t bios_key_read_enhanced();

// 01h: whether a key is waiting; if so `key` is set to it (it stays in the
// buffer).
[[nodiscard]] bool bios_key_status(uint16_t& key);

// DOS 21h/0Bh: 0FFh when a key is waiting, else 0.
[[nodiscard]] uint8_t dos_input_status();

// 05h: stores a key at the end of the buffer (15 keys at most); false when it
// is full.
[[nodiscard]] bool bios_key_store(uint16_t key);
