#include "platform/terminal/frames.h"

#include "platform/dos/file.h"
#include "platform/machine/video.h"
#include "platform/machine/workstation.h"
#include "platform/terminal/cursor_report.h"
#include "platform/terminal/linux.h"
#include "platform/terminal/linux_terminal.h"
#include "platform/terminal/probes.h"
#include "platform/terminal/restore_bytes.h"
#include "platform/terminal/tty.h"

#include <time.h>

#include <string>
#include <vector>

namespace {

bool at_power_on_picture() {
    const workstation_state& ws = workstation();
    for (std::size_t i = 0; i < ws.video.size(); i += 2) {
        if (ws.video[i] != ' ' || ws.video[i + 1] != 0x07) {
            return false;
        }
    }
    return true;
}

// Once the program has shaped the cursor, the end gives the user's shape back.
void note_cursor_shape() {
    if (tty().picture.shape_sent) {
        tty().shape_changed = true;
    }
}

// Before the first clear: the teletype's text as plain text.
void send_teletype_text(std::string& out) {
    workstation_state& ws = workstation();
    for (std::size_t i = 0; i < ws.teletype_length; ++i) {
        present_teletype(tty().picture, ws.teletype_text[i], tty_frame_caps(), out);
    }
    ws.teletype_length = 0;
}

// The normal screen before the first clear: the text, then what changed in
// place. False once the program has cleared the screen: from then on it is
// the program's, is painted whole and reads the keys.
bool present_on_shell_screen() {
    const workstation_state& ws = workstation();
    std::string out;
    send_teletype_text(out);
    tty_write_all(tty().fd, out.data(), out.size());
    if (!ws.shell_screen) {
        tty_fresh_picture();
        tty_take_input();
        return false;
    }
    tty().redraw = false;
    // Scrolls here move the user's lines too: the rows are drawn instead.
    video_take_scrolls();
    cursor_info c{ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end};
    if (!tty().rows_asked &&
        present_frame_pending(tty().picture, ws.video.data(), c, tty_frame_caps())) {
        tty_take_input();
        tty_ask_shell_rows();
    }
    out.clear();
    present_frame(tty().picture, ws.video.data(), c, tty_frame_caps(), out);
    note_cursor_shape();
    tty_write_all(tty().fd, out.data(), out.size());
    return true;
}

// The time for tty_touched(), which runs at every character a program writes:
// the kernel's coarse clock (a few ms steps) is read without the cost of
// the fine one and is enough to space frames 16 ms apart.
int64_t coarse_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

void tty_present_now() {
    if (!tty().owned) {
        if (tty().no_terminal || at_power_on_picture() || !tty_take_over()) {
            return;
        }
    }
    const workstation_state& ws = workstation();
    if (tty().picture.shell && present_on_shell_screen()) {
        tty().last_present_ms = monotonic_ms();
        return;
    }
    if (tty().redraw.exchange(false)) {
        tty().picture.valid = false;
        tty().picture.cursor_shape = -1;
    }
    tty_check_size();
    std::string out;
    std::vector<video_scroll> scrolls = video_take_scrolls();
    if (!tty().size_ok) {
        present_enlarge_request(tty().picture, out);
    } else {
        cursor_info c{ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end};
        present_frame(tty().picture, ws.video.data(), c, tty_frame_caps(), out, scrolls);
        note_cursor_shape();
    }
    tty_write_all(tty().fd, out.data(), out.size());
    tty().last_present_ms = monotonic_ms();
}

void tty_touched() {
    const workstation_state& ws = workstation();
    bool text_piling_up = ws.teletype_length >= ws.teletype_text.size() / 2;
    if (coarse_ms() - tty().last_present_ms < 16 && !text_piling_up) {
        return;
    }
    if (tty().owned && tty().picture.shell && ws.shell_screen) {
        // Only the text here: a cell may be half written (the cursor writer
        // stores the attribute, then the teletype moves on).
        std::string text;
        send_teletype_text(text);
        tty_write_all(tty().fd, text.data(), text.size());
        tty().last_present_ms = monotonic_ms();
        return;
    }
    tty_present_now();
}

void linux_terminal_resized() {
    tty().size_changed = true;
    linux_terminal_wake();
}

void tty_restore() {
    if (!tty().owned) {
        return;
    }
    tty_present_now();
    if (tty().kind == screen_kind::normal) {
        const workstation_state& ws = workstation();
        std::string out;
        if (tty().size_ok || tty().picture.shell) {
            present_final_cursor(tty().picture,
                                 {ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end},
                                 out);
        } else {
            // The terminal showed only the request to enlarge it: the
            // program's output stays as plain text in its place.
            present_as_text(ws.video.data(),
                            {ws.cursor_row, ws.cursor_column, ws.cursor_start, ws.cursor_end},
                            tty_frame_caps(), out);
        }
        tty_write_all(tty().fd, out.data(), out.size());
    }
    linux_terminal_emergency_restore(); // the same bytes and modes as on any other end
    // Held notices go out now, on the screen the user gets back.
    dos_set_stderr_sink(nullptr);
    tty().owned = false;
    tty().raw = false;
}
