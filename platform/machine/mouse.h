// The mouse of the workstation: the presses, releases and wheel turns that
// the terminal reports, in screen cells, queued beside the keys of the
// keyboard buffer in the order they came. Only a program on the alternate
// screen asks the terminal for them (NW_MOUSE=0: never).
#pragma once

#include <cstdint>

enum class mouse_action : uint8_t { press, release, wheel_up, wheel_down };

inline constexpr uint8_t mouse_left = 0;
inline constexpr uint8_t mouse_middle = 1;
inline constexpr uint8_t mouse_right = 2;
inline constexpr uint8_t mouse_unknown = 3; // a release that names no button

struct mouse_event {
    mouse_action action = mouse_action::press;
    uint8_t button = mouse_left; // of a press or release
    // A press of the same button on the same cell soon after the one before.
    bool double_click = false;
    uint16_t row = 0; // 1-based; the screen is shown from the terminal's top left
    uint16_t column = 0;
};

// The next mouse event that no waiting key came before it; false when there
// is none. It does not read the terminal: bios_key_status does, for the
// keys and the mouse alike.
[[nodiscard]] bool mouse_read_event(mouse_event& event);

// Waits until a key or a mouse event is waiting, or a Ctrl-Break arrives.
// Shows pending screen changes first.
void mouse_wait_input();
