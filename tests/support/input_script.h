// Scripted input for the tests of modal loops: keys and mouse events typed
// into the test double one at a time, whenever the program waits for input.
// At each wait the screen is kept (shots[k] is the screen before input k)
// and the test's own observer, when it has one, looks at the screen first
// (a box's words, the clock ticks: timed waits are measured there).
#pragma once

#include "platform/machine/keys.h"
#include "platform/machine/mouse.h"
#include "platform/terminal/test_double.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The virtual screen at one moment: text and attributes of every cell.
struct screen_shot {
    std::vector<std::string> rows;
    std::vector<std::vector<uint8_t>> attrs;
    test_double_cursor_state cursor{};

    static screen_shot take() {
        screen_shot s;
        s.rows = test_double_screen();
        s.attrs.assign(25, std::vector<uint8_t>(80));
        for (int r = 1; r <= 25; ++r) {
            for (int c = 1; c <= 80; ++c) {
                s.attrs[r - 1][c - 1] = test_double_attr(r, c);
            }
        }
        s.cursor = test_double_cursor();
        return s;
    }
    uint8_t ch(int row, int column) const {
        return static_cast<uint8_t>(rows[row - 1][column - 1]);
    }
    uint8_t attr(int row, int column) const { return attrs[row - 1][column - 1]; }
    std::string text(int row, int column, int width) const {
        return rows[row - 1].substr(column - 1, width);
    }
};

// One scripted input: a key (as the BIOS gives it) or a mouse event.
struct script_input {
    uint16_t key = 0;
    std::optional<mouse_event> mouse;
    script_input(uint16_t k) : key(k) {}      // NOLINT: keys and events mix in one list
    script_input(mouse_event m) : mouse(m) {} // NOLINT
};

// A list of keys as scripted input.
inline std::vector<script_input> typed(const std::vector<uint16_t>& keys) {
    return {keys.begin(), keys.end()};
}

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

// What a wait after the last input does: nothing (the program's wait then
// finds no input), a test failure and an Esc so that the loop ends, or the
// last input once more (a script of one key answers every wait with it).
enum class after_last_input { nothing, fail_and_escape, repeat_last };

// Types the inputs while it lives; one script at a time.
class input_script {
  public:
    using wait_observer = std::function<void()>;

    explicit input_script(std::vector<script_input> inputs, wait_observer observe = {},
                          after_last_input after_last = after_last_input::nothing)
        : inputs_(std::move(inputs)), observe_(std::move(observe)), after_last_(after_last) {
        test_double_on_key_wait([this] { answer_wait(); });
    }
    ~input_script() { test_double_on_key_wait(nullptr); }
    input_script(const input_script&) = delete;
    input_script& operator=(const input_script&) = delete;

    // Every input was read.
    bool all_read() const { return next_ == inputs_.size() && test_double_keys_left() == 0; }
    // The inputs not yet typed.
    std::size_t inputs_left() const { return inputs_.size() - next_; }
    // The screen just before the last input of the script was read.
    const screen_shot& before_last() const { return shots.at(inputs_.size() - 1); }

    std::vector<screen_shot> shots;

  private:
    void answer_wait() {
        shots.push_back(screen_shot::take());
        if (observe_) observe_();
        if (next_ < inputs_.size()) {
            push(inputs_[next_++]);
        } else if (after_last_ == after_last_input::fail_and_escape) {
            ADD_FAILURE() << "input was awaited after the last scripted input";
            test_double_push_key(key_esc);
        } else if (after_last_ == after_last_input::repeat_last && !inputs_.empty()) {
            push(inputs_.back());
        }
    }

    static void push(const script_input& in) {
        if (in.mouse) {
            test_double_push_mouse(*in.mouse);
        } else {
            test_double_push_key(in.key);
        }
    }

    std::vector<script_input> inputs_;
    wait_observer observe_;
    after_last_input after_last_;
    std::size_t next_ = 0;
};

// Every wait answered with the key, after the observer looked.
inline std::unique_ptr<input_script> answer_each_wait(uint16_t key,
                                                      input_script::wait_observer observe = {}) {
    return std::make_unique<input_script>(std::vector<script_input>{key}, std::move(observe),
                                          after_last_input::repeat_last);
}

inline size_t tones_sounded() {
    return test_double_tones().size();
}
