// A screen's keys declared once: a table of key commands (the label shown on
// the key line, the key, and what the screen does with it). The key line's
// text, the leave sets of the screen's lists and the dispatch of the key that
// ended a list all follow from that one table, so a key added to the line is
// a leave key and has its action, or the table does not build.
#pragma once

#include "platform/machine/keys.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

// A NUL-terminated text built at compile time: a key set of the window
// engine or a key line. Text beyond the capacity is dropped.
template <std::size_t Capacity> struct fixed_text {
    std::array<char, Capacity + 1> chars{};
    std::size_t size = 0;

    constexpr void push(char c) {
        if (size < Capacity) chars[size++] = c;
    }
    constexpr void append(std::string_view text) {
        for (char c : text)
            push(c);
    }
    constexpr const char* c_str() const { return chars.data(); }
    constexpr std::string_view view() const { return {chars.data(), size}; }
};

// A key set holds the characters of ordinary keys or the scan codes of
// extended keys (window.h).
using key_set = fixed_text<16>;

// The scan set of extended keys: scan_set({key_f10, key_f3}) is "D=".
constexpr key_set scan_set(std::initializer_list<uint16_t> keys) {
    key_set set;
    for (uint16_t key : keys) {
        if (key_char(key) == 0) set.push(static_cast<char>(key_scan(key)));
    }
    return set;
}

// The character set of ordinary keys: char_set({key_esc}) is "\x1B".
constexpr key_set char_set(std::initializer_list<uint16_t> keys) {
    key_set set;
    for (uint16_t key : keys) {
        if (key_char(key) != 0) set.push(static_cast<char>(key_char(key)));
    }
    return set;
}

// One entry of a screen's key table. F1 is the window engine's own help key:
// its entry is shown on the key line but ends no list. A double click on an
// item leaves with the list's first function leave key, so the entry marked
// as the double click's key leads the leave scan codes.
template <typename Action> struct key_command {
    std::string_view label; // "[F10]=Investigate Highlighted"
    uint16_t key;           // key_f10
    Action action;
    bool double_click = false;
};

template <typename Action, std::size_t N> using key_table = std::array<key_command<Action>, N>;

// The key line: the labels in table order, two blanks apart.
template <typename Action, std::size_t N>
constexpr fixed_text<80> key_line_of(const key_table<Action, N>& table) {
    fixed_text<80> line;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) line.append("  ");
        line.append(table[i].label);
    }
    return line;
}

// The leave characters and the leave scan codes of a list run with the table.
template <typename Action, std::size_t N>
constexpr key_set leave_chars_of(const key_table<Action, N>& table) {
    key_set set;
    for (const auto& entry : table)
        set.append(char_set({entry.key}).view());
    return set;
}

template <typename Action, std::size_t N>
constexpr key_set leave_scans_of(const key_table<Action, N>& table) {
    key_set set;
    for (bool leading : {true, false}) {
        for (const auto& entry : table) {
            if (entry.key != key_f1 && entry.double_click == leading)
                set.append(scan_set({entry.key}).view());
        }
    }
    return set;
}

// The action of the key that ended a list (ListRecord::result, a key value);
// none for a key the table does not hold.
template <typename Action, std::size_t N>
constexpr std::optional<Action> action_of(const key_table<Action, N>& table, int16_t result) {
    for (const auto& entry : table) {
        if (static_cast<int16_t>(key_value(entry.key)) == result) return entry.action;
    }
    return std::nullopt;
}
