/*
 * Holds the process's single terminal record and the helpers that work on it: complete writes,
 * capability decisions and a wake-up pipe. The pipe's write end is used to end a wait, and
 * draining it clears the wake-ups collected so far.
 */
#include "platform/terminal/linux_terminal.h"

#include "platform/machine/workstation.h"
#include "platform/terminal/capabilities.h"
#include "platform/terminal/linux.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

linux_terminal the_terminal;

// TERM's terminfo entry, read once.
const std::optional<std::string>& entry_of_term() {
    static const std::optional<std::string> entry = [] {
        const char* t = std::getenv("TERM");
        return t ? terminfo_entry(t) : std::nullopt;
    }();
    return entry;
}

} // namespace

linux_terminal& tty() {
    return the_terminal;
}

void tty_write_all(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) {
                continue;
            }
            return;
        }
        // A short write moves on by what was taken: 4 of 10 bytes leaves 6 for the next round.
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

void tty_decide_capabilities() {
    tty().caps = capabilities_of(entry_of_term(), environment_now(tty().kind), tty().answers);
    tty().mode_7_caps = tty().caps;
    tty().mode_7_caps.colour = false;
}

const terminal_capabilities& tty_frame_caps() {
    return workstation().mode == 7 ? tty().mode_7_caps : tty().caps;
}

void tty_make_pipe() {
    if (tty().wake[0] < 0 && pipe2(tty().wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        tty().wake[0] = tty().wake[1] = -1;
    }
}

void tty_drain_pipe() {
    char buf[64];
    // The loop ends only because the pipe is non-blocking: read fails once it is empty.
    while (tty().wake[0] >= 0 && read(tty().wake[0], buf, sizeof buf) > 0) {
    }
}

void linux_terminal_wake() {
    if (tty().wake[1] >= 0) {
        // A signal handler may interrupt code about to check errno, so its value is put back; a
        // full pipe loses nothing, as its unread bytes already wake the reader.
        int saved = errno;
        [[maybe_unused]] ssize_t n = write(tty().wake[1], "b", 1);
        errno = saved;
    }
}
