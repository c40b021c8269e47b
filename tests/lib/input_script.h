// Keys and mouse events typed one at a time whenever the program waits for
// input, with a picture of the screen before each (as key_script does for
// keys alone), and the mouse events a terminal reports.
#pragma once

#include "platform/machine/mouse.h"
#include "platform/terminal/test_double.h"
#include "tests/lib/screen_script.h"

#include <cstdint>
#include <optional>
#include <vector>

struct script_input {
    uint16_t key = 0;
    std::optional<mouse_event> mouse;
    script_input(uint16_t k) : key(k) {}      // NOLINT: keys and events mix in one list
    script_input(mouse_event m) : mouse(m) {} // NOLINT
};

inline mouse_event mouse_at(mouse_action action, int row, int column, bool double_click = false) {
    mouse_event e;
    e.action = action;
    e.double_click = double_click;
    e.row = static_cast<uint16_t>(row);
    e.column = static_cast<uint16_t>(column);
    return e;
}
inline mouse_event click(int row, int column) {
    return mouse_at(mouse_action::press, row, column);
}
inline mouse_event double_click(int row, int column) {
    return mouse_at(mouse_action::press, row, column, true);
}
inline mouse_event release(int row, int column) {
    return mouse_at(mouse_action::release, row, column);
}
inline mouse_event wheel_up(int row, int column) {
    return mouse_at(mouse_action::wheel_up, row, column);
}
inline mouse_event wheel_down(int row, int column) {
    return mouse_at(mouse_action::wheel_down, row, column);
}
inline mouse_event right_click(int row, int column) {
    mouse_event e = click(row, column);
    e.button = mouse_right;
    return e;
}

struct input_script {
    std::vector<script_input> inputs;
    std::vector<screen_shot> shots;
    size_t next = 0;

    explicit input_script(std::vector<script_input> i) : inputs(std::move(i)) {
        test_double_on_key_wait([this] {
            shots.push_back(screen_shot::take());
            if (next < inputs.size()) {
                const script_input& in = inputs[next++];
                if (in.mouse) {
                    test_double_push_mouse(*in.mouse);
                } else {
                    test_double_push_key(in.key);
                }
            }
        });
    }
    ~input_script() { test_double_on_key_wait(nullptr); }
    input_script(const input_script&) = delete;
    input_script& operator=(const input_script&) = delete;
    // Every input was read.
    bool all_read() const { return next == inputs.size() && test_double_keys_left() == 0; }
};
