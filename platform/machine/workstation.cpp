/*
 * Holds the one emulated PC and picks the terminal that serves it. The first call of workstation()
 * or backend() installs the Linux terminal and resets the state, unless use_backend has already
 * put another in place. Ctrl-Breaks take a path of their own: deliver_break counts them
 * atomically, and service_breaks later turns the count into keys.
 */
#include "platform/machine/workstation.h"

#include "platform/machine/interrupts.h"
#include "platform/terminal/linux.h"

#include <atomic>

namespace {

std::atomic<int> breaks_waiting{0};
const terminal_backend* current_backend = nullptr;

workstation_state& state() {
    static workstation_state ws;
    return ws;
}

// The one place that picks the backend: the real terminal unless the test
// double has been installed.
const terminal_backend& select_backend() {
    if (!current_backend) {
        current_backend = &linux_terminal_backend();
        reset_workstation(state(), linux_terminal_monochrome());
    }
    return *current_backend;
}

} // namespace

void reset_workstation(workstation_state& ws, bool monochrome) {
    ws.video = {};
    for (std::size_t i = 0; i < ws.video.size(); i += 2) {
        ws.video[i] = ' ';
        ws.video[i + 1] = 0x07;
    }
    ws.monochrome_terminal = monochrome;
    ws.scroll_count = 0;
    ws.scrolls_lost = false;
    ws.functionality_info = true;
    ws.mode = monochrome ? 7 : 3;
    ws.page = 0;
    ws.cursor_row = 0;
    ws.cursor_column = 0;
    ws.cursor_start = monochrome ? 11 : 6;
    ws.cursor_end = monochrome ? 12 : 7;
    ws.data_area = {};
    // Equipment flags: initial video mode 80 x 25 colour (10b) or monochrome (11b).
    ws.data_area[0x10] = monochrome ? 0x30 : 0x20;
    ws.keys.clear();
    ws.keys_taken = 0;
    ws.mouse.clear();
}

workstation_state& workstation() {
    select_backend();
    return state();
}

const terminal_backend& backend() {
    return select_backend();
}

void use_backend(const terminal_backend& replacement, bool monochrome) {
    // Only the address is kept, so the replacement must outlive its use.
    current_backend = &replacement;
    reset_workstation(state(), monochrome);
    breaks_waiting = 0;
}

void deliver_break() {
    // Counted before the handler runs, so break_waiting() is already true inside it.
    breaks_waiting.fetch_add(1, std::memory_order_relaxed);
    if (interrupt_handler handler = dos_get_vector(0x1B)) {
        handler();
    }
}

void service_breaks() {
    // Taking and zeroing the count is one atomic step: a break that arrives during the loop stays
    // counted for the next call. Two waiting breaks queue two zero words.
    int n = breaks_waiting.exchange(0, std::memory_order_relaxed);
    for (; n > 0; --n) {
        state().keys.push_back(0);
    }
}

bool break_waiting() {
    return breaks_waiting.load(std::memory_order_relaxed) > 0;
}
