// Reads a message box back from the virtual screen: the rectangle of cells
// in one attribute, and its text.
#pragma once

#include "platform/terminal/test_double.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rostview_testing {

struct box_rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const box_rect&) const = default;
};

// The smallest rectangle holding every cell of the attribute; nothing when
// no cell has it.
inline std::optional<box_rect> find_box(uint8_t attribute) {
    std::optional<box_rect> box;
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            if (test_double_attr(row, column) != attribute) continue;
            if (!box) box = box_rect{column, row, column, row};
            box->left = std::min(box->left, column);
            box->right = std::max(box->right, column);
            box->top = std::min(box->top, row);
            box->bottom = std::max(box->bottom, row);
        }
    return box;
}

// True when every cell of the rectangle has the attribute.
inline bool filled_with(const box_rect& box, uint8_t attribute) {
    for (int row = box.top; row <= box.bottom; ++row)
        for (int column = box.left; column <= box.right; ++column)
            if (test_double_attr(row, column) != attribute) return false;
    return true;
}

// The inside of the box (frame left out), row by row with the blanks around
// each row's text removed, rows joined by "\n", blank rows at the top and
// bottom dropped.
inline std::string box_text(const box_rect& box) {
    std::string text;
    for (int row = box.top + 1; row < box.bottom; ++row) {
        std::string line = test_double_text_at(row, box.left + 1, box.right - box.left - 1);
        line.erase(line.find_last_not_of(' ') + 1);
        line.erase(0, line.find_first_not_of(' ') == std::string::npos
                          ? line.size()
                          : line.find_first_not_of(' '));
        if (!text.empty() || !line.empty()) text += line + "\n";
    }
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace rostview_testing
