// Records and a fixture for the window and list engine tests: the class
// screen's list, full-screen windows, item tables, and a members window of
// two lists.
#pragma once

#include "lib/screen/screen.h"
#include "lib/window/window.h"
#include "platform/terminal/test_double.h"
#include "tests/support/input_script.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Supplies list and window records, item texts and two fixtures that drive the window engine on a
// simulated terminal. A test fills a list record, points a window record at it and lets win_run
// consume scripted keys. The outcome is then read from the list record, the captured shots and the
// final screen. The records point into item tables and at one another, so the fixtures keep them
// all as members that outlive the run.
inline constexpr uint8_t frame_attr = 0x12;
inline constexpr uint8_t empty_attr = 0x13;
inline constexpr uint8_t item_attr = 0x17;
inline constexpr uint8_t highlight_attr = 0x07;

inline const char* const class_title = "List Classes/Students/Programs Utility";
inline const char* const class_keys =
    "[F1]=Help  [F3]=Print  [F10]=Investigate Highlighted  [Esc]=Exit";
inline std::string c4(size_t n) {
    return std::string(n, '\xC4');
}

// The item count and item pointer stay zero, so the record describes an empty list until the
// caller fills them in.
inline ListRecord class_list() {
    ListRecord l{};
    l.number = 1;
    l.title = "Current Classes";
    l.home_text = "Home";
    l.pgup_text = "PgUp";
    l.end_text = "End";
    l.pgdn_text = "PgDn";
    // The FFh byte holds the place of the item number and the count follows the text: "Highlighted
    // Item 1 of 25".
    l.position_template = "Highlighted Item \xFF of ";
    l.leave_chars = "\x1B";
    // Scan codes written as characters: D is 44h (F10) and = is 3Dh (F3).
    l.leave_scans = "D=";
    l.refused_scans = "RS";
    return l;
}

inline WindowRecord full_window(const char* title, const char* key_line, int lists,
                                ListRecord* first) {
    WindowRecord w{};
    w.left = 1;
    w.top = 1;
    w.right = 80;
    w.bottom = 25;
    w.title = title;
    w.subtitle = "";
    w.key_line = key_line;
    w.frame_attr = frame_attr;
    w.empty_attr = empty_attr;
    w.item_attr = item_attr;
    w.highlight_attr = highlight_attr;
    w.mark1_attr = 0x20;
    w.mark2_attr = 0x40;
    w.list_count = static_cast<int16_t>(lists);
    w.current_list = 1;
    w.first_list = first;
    return w;
}

// Item texts whose first letters ascend through the alphabet.
struct item_table {
    std::vector<std::string> texts;
    std::vector<const char*> items;

    explicit item_table(int count) {
        for (int k = 0; k < count; ++k) {
            // Spreads the letters over the count: of 25 items the last gets 'A' + 24 * 26 / 25 =
            // 'Y'; of 100, items 0 to 3 share 'A'.
            texts.push_back(
                std::string(1, static_cast<char>('A' + k * 26 / (count > 0 ? count : 1))) +
                " item " + std::to_string(k));
        }
        point();
    }
    explicit item_table(std::vector<std::string> t) : texts(std::move(t)) { point(); }
    // The pointers lead into the strings of texts, so this must run again after any change to
    // texts. The closing null gives even an empty table one entry.
    void point() {
        items.clear();
        for (const std::string& t : texts) {
            items.push_back(t.c_str());
        }
        items.push_back(nullptr);
    }
};

inline std::string padded(const std::string& text, size_t width) {
    std::string s = text.substr(0, width);
    s.resize(width, ' ');
    return s;
}

class window_engine : public ::testing::Test {
  protected:
    void SetUp() override {
        test_double_install();
        screen_state = screen_state_fields{};
    }

    // The class screen over `count` items, run with the keys (Esc appended).
    void run_class(int count, std::vector<uint16_t> keys) {
        table = std::make_unique<item_table>(count);
        list = class_list();
        list.item_count = static_cast<int16_t>(count);
        list.items = table->items.data();
        window = full_window(class_title, class_keys, 1, &list);
        keys.push_back(key_esc);
        // Destroys the previous script before the next is constructed; assignment alone would
        // construct the new one first.
        script.reset();
        script = std::make_unique<input_script>(typed(keys));
        win_run(window);
    }

    std::unique_ptr<item_table> table;
    ListRecord list{};
    WindowRecord window{};
    std::unique_ptr<input_script> script;
};

class two_lists : public window_engine {
  protected:
    void SetUp() override {
        window_engine::SetUp();
        students = class_list();
        students.title = "Students";
        students.leave_scans = "=";
        students.item_count = 30;
        students.items = left_items.items.data();
        students.next = &programs;
        // Copies the link to programs as well, so next must be cleared below or the list would
        // follow itself.
        programs = students;
        programs.number = 2;
        programs.title = "Programs";
        programs.items = right_items.items.data();
        programs.next = nullptr;
        members = full_window("Students and Programs in Algebra",
                              "[F1]=Help  [F3]=Print/Save  [Esc]=Exit", 2, &students);
    }
    item_table left_items{30};
    item_table right_items{30};
    ListRecord students{};
    ListRecord programs{};
    WindowRecord members{};
};
