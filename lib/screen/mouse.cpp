/*
 * Turns left clicks into key values by matching them against one static record of screen targets.
 * Showing a key line replaces the label targets. Opening a box masks them with its own single
 * target until it is closed, and mouse_click_key looks only at whichever set is active.
 */
#include "lib/screen/mouse.h"

#include "platform/machine/keys.h"

#include <array>
#include <string>

namespace {

// One screen row with both end columns included; key 0 makes a target that never matches.
struct click_target {
    int row = 0;
    int first = 0;
    int last = 0;
    uint16_t key = 0;
};

constexpr std::size_t max_labels = 8;

struct click_targets {
    std::array<click_target, max_labels> labels{};
    std::size_t label_count = 0;
    bool box_open = false;
    click_target box_esc{};
};

click_targets targets;

bool hits(const click_target& t, const mouse_event& e) {
    return t.key != 0 && e.row == t.row && e.column >= t.first && e.column <= t.last;
}

} // namespace

uint16_t mouse_label_key(std::string_view name) {
    if (name == "Esc") {
        return key_value(key_esc);
    }
    if (name == "Enter") {
        return key_value(key_enter);
    }
    if (name == "Tab") {
        return key_value(key_tab);
    }
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
        int n = 0;
        for (char c : name.substr(1)) {
            if (c < '0' || c > '9') {
                return 0;
            }
            n = n * 10 + (c - '0');
        }
        // F1 to F10 have scan codes in a row, and so have F11 and F12.
        if (n >= 1 && n <= 10) {
            // Each scan code step is 256, so F10 gives 3B00h + 900h = 4400h.
            return static_cast<uint16_t>(key_f1 + ((n - 1) << 8));
        }
        if (n == 11 || n == 12) {
            return static_cast<uint16_t>(key_f11 + ((n - 11) << 8));
        }
    }
    return 0;
}

void mouse_set_key_line(int row, int column, std::string_view shown) {
    targets.label_count = 0;
    std::size_t at = shown.find('[');
    while (at != std::string_view::npos && targets.label_count < max_labels) {
        const std::size_t close = shown.find(']', at);
        if (close == std::string_view::npos) {
            break;
        }
        std::size_t next = shown.find('[', close);
        std::size_t end = (next == std::string_view::npos ? shown.size() : next);
        // Blanks between labels are not clickable: "[F1]=Help  [Esc]=Exit" at column 2 gives F1
        // columns 2 to 10. The bound stops the trim at the closing bracket.
        while (end > close + 1 && shown[end - 1] == ' ') {
            --end;
        }
        const uint16_t key = mouse_label_key(shown.substr(at + 1, close - at - 1));
        // An unknown name takes no slot, so it does not count towards max_labels.
        if (key != 0) {
            targets.labels[targets.label_count++] = {row, column + static_cast<int>(at),
                                                     column + static_cast<int>(end) - 1, key};
        }
        at = next;
    }
}

void mouse_clear_key_line() {
    targets.label_count = 0;
}

void mouse_box_opened(int esc_row, int first, int last) {
    targets.box_open = true;
    targets.box_esc = {esc_row, first, last, esc_row != 0 ? key_value(key_esc) : uint16_t{0}};
}

void mouse_box_closed() {
    // The labels were kept while the box was open, so they answer clicks again at once.
    targets.box_open = false;
}

uint16_t mouse_click_key(const mouse_event& event, bool& inside_box) {
    // Set before the event is examined, so a caller can also withhold wheel turns and other
    // buttons while a box is open.
    inside_box = targets.box_open;
    if (event.action != mouse_action::press || event.button != mouse_left) {
        return 0;
    }
    if (targets.box_open) {
        return hits(targets.box_esc, event) ? targets.box_esc.key : 0;
    }
    for (std::size_t i = 0; i < targets.label_count; ++i) {
        if (hits(targets.labels[i], event)) {
            return targets.labels[i].key;
        }
    }
    return 0;
}
