#include "platform/terminal/terminal_input.h"

#include "platform/machine/keys.h"
#include "platform/machine/workstation.h"
#include "platform/terminal/cursor_report.h"
#include "platform/terminal/frames.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_feed.h"
#include "platform/terminal/linux.h"
#include "platform/terminal/linux_terminal.h"
#include "platform/terminal/tty.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <string_view>
#include <vector>

namespace {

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
            workstation().keys.push_back(key_esc);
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
