// Test helpers for the modal screens: a key script that
// takes a picture of the virtual screen before each key is typed, and
// readers for such pictures.
#pragma once

#include "lib/screen/keys.h"
#include "platform/terminal/test_double.h"

#include <cstdint>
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

// Keys typed one at a time whenever the program waits for one; before each,
// a picture of the screen is kept (shots[k] is the screen before keys[k]).
struct key_script {
    std::vector<uint16_t> keys;
    std::vector<screen_shot> shots;
    size_t next = 0;

    explicit key_script(std::vector<uint16_t> k) : keys(std::move(k)) {
        test_double_on_key_wait([this] {
            shots.push_back(screen_shot::take());
            if (next < keys.size()) {
                test_double_push_key(keys[next++]);
            }
        });
    }
    ~key_script() { test_double_on_key_wait(nullptr); }
    key_script(const key_script&) = delete;
    key_script& operator=(const key_script&) = delete;
    // The screen just before the last key of the script was read.
    const screen_shot& before_last() const { return shots.at(keys.size() - 1); }
};

inline size_t tones_sounded() {
    return test_double_tones().size();
}
