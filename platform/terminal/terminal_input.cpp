#include "platform/terminal/terminal_input.h"

#include "platform/machine/workstation.h"
#include "platform/terminal/cursor_report.h"
#include "platform/terminal/frames.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/linux.h"
#include "platform/terminal/linux_terminal.h"
#include "platform/terminal/tty.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <optional>
#include <string>
#include <vector>

namespace {

// The terminal's interrupt and suspend characters (Ctrl-C, Ctrl-Z) come as
// signals from the terminal driver; a terminal that sends them as sequences
// (the keyboard protocol, xterm's modifyOtherKeys) gives keys instead, which
// are turned into the same signals here.
void raise_signal_keys(std::vector<uint16_t>& keys, std::vector<mouse_input>& mouse) {
    if (!(tty().original.c_lflag & ISIG)) {
        return;
    }
    std::vector<int> signals;
    for (std::size_t i = keys.size(); i-- > 0;) {
        const auto ch = static_cast<cc_t>(keys[i] & 0xFF);
        const int sig = ch == _POSIX_VDISABLE             ? 0
                        : ch == tty().original.c_cc[VINTR] ? SIGINT
                        : ch == tty().original.c_cc[VSUSP] ? SIGTSTP
                                                          : 0;
        if (sig == 0) {
            continue;
        }
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        for (mouse_input& m : mouse) {
            m.keys_before -= m.keys_before > i ? 1 : 0;
        }
        signals.insert(signals.begin(), sig);
    }
    for (int sig : signals) {
        raise(sig);
    }
}

void read_input() {
    char buf[256];
    ssize_t n = read(tty().fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        // The terminal went away: end as a hangup does.
        raise(SIGHUP);
        return;
    }
    if (n <= 0) {
        return;
    }
    std::string_view got(buf, static_cast<std::size_t>(n));
    // A slow terminal's answer is no key.
    if (std::optional<cursor_report> r =
            find_late_cursor_report(got, tty().unanswered_ms, monotonic_ms())) {
        tty().unanswered_ms = -1;
        tty_feed_keys(got.substr(0, r->begin));
        tty_feed_keys(got.substr(r->end));
        return;
    }
    tty_feed_keys(got);
}

void expire_input() {
    std::vector<uint16_t> keys;
    key_decoder_expire(tty().decoder, monotonic_ms(), keys);
    // A lone Esc typed while the request to enlarge shows is dropped too.
    if (!tty().size_ok) {
        return;
    }
    for (uint16_t k : keys) {
        workstation().keys.push_back(k);
    }
}

} // namespace

void tty_feed_keys(std::string_view bytes) {
    std::vector<uint16_t> keys;
    std::vector<mouse_input> mouse;
    key_decoder_feed(tty().decoder, bytes, monotonic_ms(), keys, mouse);
    raise_signal_keys(keys, mouse);
    // Keys typed and clicks made while the terminal shows the request to
    // enlarge it would act unseen: they are dropped (Ctrl-C is a signal and
    // still breaks).
    if (!tty().size_ok) {
        return;
    }
    // Clicks on the terminal's cells become clicks on the picture's; those
    // beside it hit nothing.
    std::erase_if(mouse, [](mouse_input& m) {
        int row = m.event.row;
        int column = m.event.column;
        if (!view_cell_at(tty().picture.view, row, column)) {
            return true;
        }
        m.event.row = static_cast<uint16_t>(row);
        m.event.column = static_cast<uint16_t>(column);
        return false;
    });
    queue_terminal_input(keys, mouse);
}

bool tty_wait_input(int timeout_ms) {
    pollfd fds[2] = {{tty().wake[0], POLLIN, 0}, {tty().raw ? tty().fd : -1, POLLIN, 0}};
    int esc = key_decoder_timeout(tty().decoder, monotonic_ms());
    if (esc >= 0 && (timeout_ms < 0 || esc < timeout_ms)) {
        timeout_ms = esc;
    }
    int r = poll(fds, 2, timeout_ms);
    if (r > 0 && (fds[0].revents & POLLIN)) {
        tty_drain_pipe();
    }
    if (r > 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        read_input();
    }
    expire_input();
    if (tty().redraw.load() || tty().size_changed.load()) {
        tty_present_now();
    }
    return !break_waiting();
}

void tty_fetch_keys(bool wait) {
    // Nothing can have been typed for a program that has not shown itself.
    if (!wait && !tty().owned) {
        return;
    }
    if (!tty_take_over()) {
        // No terminal to read: a waiting read gets Esc, so nothing waits forever.
        if (wait) {
            workstation().keys.push_back(0x011B);
        }
        return;
    }
    tty_take_input();
    if (!wait) {
        tty_wait_input(0);
        return;
    }
    tty_present_now();
    while (workstation().keys.empty() && workstation().mouse.empty() && tty_wait_input(-1)) {
    }
}

bool linux_terminal_break_leaves() {
    return tty().break_ignored.load() && tty().owned && !tty().size_ok.load();
}

void linux_terminal_break_ignored() {
    tty().break_ignored = true;
}
