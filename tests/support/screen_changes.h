// Changes to the emulated screen as programs make them, through the BIOS
// video services and direct stores into the video buffer of the test double,
// each taking its numbers from a byte source (a seeded generator in tests,
// the input of a fuzz target). Used to show sequences of screens to a
// presenter.
#pragma once

#include "platform/machine/video.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace testing_support {

using byte_source = std::function<uint8_t()>;

struct screen_rect {
    int top, left, bottom, right; // 0-based, inclusive
};

class screen_changes {
  public:
    explicit screen_changes(byte_source next) : next_(std::move(next)) {}

    uint8_t byte() { return next_(); }
    int below(int n) { return n <= 0 ? 0 : byte() % n; }
    uint8_t character() {
        // Mostly letters and blanks, with box drawing and control glyphs.
        switch (below(4)) {
        case 0: return ' ';
        case 1: return static_cast<uint8_t>('A' + below(26));
        case 2: return static_cast<uint8_t>(0xB0 + below(48));
        default: return byte();
        }
    }
    uint8_t attribute() {
        static constexpr uint8_t usual[] = {0x07, 0x1F, 0x70, 0x30, 0x4F, 0x17, 0x0F, 0x01, 0x00};
        return below(3) == 0 ? byte() : usual[below(sizeof usual)];
    }
    screen_rect rect() {
        int top = below(video_rows);
        int left = below(video_columns);
        return {top, left, top + below(video_rows - top), left + below(video_columns - left)};
    }

    static uint8_t* cell(int row, int column) {
        return video_memory(0xB800) + static_cast<std::size_t>(row * video_columns + column) * 2;
    }
    static void put(int row, int column, uint8_t ch, uint8_t attribute) {
        uint8_t* p = cell(row, column);
        p[0] = ch;
        p[1] = attribute;
    }

    void random_cells() {
        for (int n = 1 + below(64); n > 0; --n) {
            put(below(video_rows), below(video_columns), character(), attribute());
        }
    }

    // A text row inside a window as the list engine writes it: text, then blanks.
    void text_row(int row, int left, int right, uint8_t attr) {
        int length = below(right - left + 2);
        for (int c = left; c <= right; ++c) {
            put(row, c, c - left < length ? character() : ' ', attr);
        }
    }

    void open_box() {
        screen_rect r = rect();
        std::vector<uint8_t> saved;
        for (int row = r.top; row <= r.bottom; ++row) {
            saved.insert(saved.end(), cell(row, r.left), cell(row, r.right) + 2);
        }
        boxes_.push_back({r, std::move(saved)});
        uint8_t attr = attribute();
        for (int row = r.top; row <= r.bottom; ++row) {
            for (int c = r.left; c <= r.right; ++c) {
                bool edge_row = row == r.top || row == r.bottom;
                bool edge_column = c == r.left || c == r.right;
                uint8_t ch = edge_row ? (edge_column ? 0xC9 : 0xCD) : (edge_column ? 0xBA : ' ');
                put(row, c, ch, attr);
            }
            if (row > r.top && row < r.bottom && r.right - r.left > 2) {
                text_row(row, r.left + 1, r.right - 1, attr);
            }
        }
    }

    void close_box() {
        if (boxes_.empty()) {
            return;
        }
        auto& [r, saved] = boxes_.back();
        std::size_t width = static_cast<std::size_t>(r.right - r.left + 1) * 2;
        for (int row = r.top; row <= r.bottom; ++row) {
            auto from = saved.begin() + static_cast<std::ptrdiff_t>(width) * (row - r.top);
            std::copy(from, from + static_cast<std::ptrdiff_t>(width), cell(row, r.left));
        }
        boxes_.pop_back();
    }

    // A list scrolled by the BIOS service in a window, and its new row written.
    void scroll_list(screen_rect r, bool up, uint8_t lines, uint8_t attr) {
        auto top = static_cast<uint8_t>(r.top), left = static_cast<uint8_t>(r.left);
        auto bottom = static_cast<uint8_t>(r.bottom), right = static_cast<uint8_t>(r.right);
        if (up) {
            bios_scroll_up(lines, attr, top, left, bottom, right);
        } else {
            bios_scroll_down(lines, attr, top, left, bottom, right);
        }
        if (lines == 1 && below(2) == 0) {
            text_row(up ? r.bottom : r.top, r.left, r.right, attr);
        }
    }
    void scroll() {
        int lines = below(4) == 0 ? below(video_rows + 2) : 1;
        scroll_list(rect(), below(2) == 0, static_cast<uint8_t>(lines), attribute());
    }

    void clear() { bios_scroll_up(0, attribute(), 0, 0, video_rows - 1, video_columns - 1); }

    // The highlight bar moved: only attributes change.
    void attribute_run() {
        int row = below(video_rows);
        int left = below(video_columns);
        int right = left + below(video_columns - left);
        uint8_t attr = attribute();
        for (int c = left; c <= right; ++c) {
            cell(row, c)[1] = attr;
        }
    }

    // A run of blanks in one attribute, possibly over several rows.
    void blank_run() {
        int start = below(video_rows * video_columns);
        int length = 1 + below(4) * below(120);
        uint8_t attr = attribute();
        for (int i = start; i < std::min(start + length, video_rows * video_columns); ++i) {
            put(i / video_columns, i % video_columns, ' ', attr);
        }
    }

    void last_cell() { put(video_rows - 1, video_columns - 1, character(), attribute()); }

    void cursor() {
        int row = below(video_rows + 2);
        int column = below(video_columns + 2);
        bios_set_cursor_position(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
        static constexpr uint8_t shapes[][2] = {{6, 7}, {0, 7}, {0x20, 7}, {4, 7}, {0x26, 7}};
        const uint8_t* s = shapes[below(5)];
        bios_set_cursor_type(s[0], s[1]);
    }

    // Teletype output (the cursor writer), which scrolls the screen at the bottom.
    void teletype() {
        for (int n = below(100); n > 0; --n) {
            uint8_t ch = below(10) == 0 ? static_cast<uint8_t>("\r\n\b"[below(3)]) : character();
            bios_teletype(ch);
        }
    }

    // One of the changes above, chosen by the next byte.
    void any_change() {
        switch (below(11)) {
        case 0: random_cells(); break;
        case 1: open_box(); break;
        case 2: close_box(); break;
        case 3: scroll(); break;
        case 4: clear(); break;
        case 5: attribute_run(); break;
        case 6: blank_run(); break;
        case 7: last_cell(); break;
        case 8: cursor(); break;
        case 9: teletype(); break;
        default:
            bios_write_char_attr(character(), attribute(), static_cast<uint16_t>(below(200)));
            break;
        }
    }

  private:
    struct saved_box {
        screen_rect r;
        std::vector<uint8_t> cells;
    };
    byte_source next_;
    std::vector<saved_box> boxes_;
};

} // namespace testing_support
