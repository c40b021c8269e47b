/*
 * Sends two queries to the terminal and sorts its reply into protocol answers and leftover bytes.
 * Parsing starts again from the first byte after each read, so an answer split across reads is
 * recognised once its last byte arrives. Waiting ends at the attributes answer, the deadline or a
 * failed or empty read, and the leftovers are handed back in every such case.
 */
#include "platform/terminal/keyboard_protocol.h"

#include "platform/terminal/cursor_report.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// The length of the answer CSI ? digits-and-semicolons `final` at `at`,
// or 0 when the bytes there are not one (or not whole yet).
std::size_t answer_at(std::string_view bytes, std::size_t at, char final) {
    if (bytes.substr(at, 3) != "\x1b[?") {
        return 0;
    }
    // For ESC [ ? 1 u at 0, the final byte is at index 4, so the length is 5.
    for (std::size_t i = at + 3; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == final) {
            return i + 1 - at;
        }
        if (!((c >= '0' && c <= '9') || c == ';')) {
            return 0;
        }
    }
    return 0;
}

} // namespace

keyboard_protocol_answers find_keyboard_protocol_answers(std::string_view bytes) {
    keyboard_protocol_answers found;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Once the attributes answer is found, later bytes all go to other, even if they look like
        // answers.
        if (std::size_t n = answer_at(bytes, at, 'u'); n != 0 && !found.attributes) {
            found.protocol = true;
            at += n;
        } else if (std::size_t m = answer_at(bytes, at, 'c'); m != 0 && !found.attributes) {
            found.attributes = true;
            at += m;
        } else {
            found.other += bytes[at];
            ++at;
        }
    }
    return found;
}

bool ask_keyboard_protocol(int fd, int timeout_ms, std::string& other) {
    const std::string_view queries = "\x1b[?u\x1b[c";
    while (write(fd, queries.data(), queries.size()) < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            return false;
        }
    }
    std::string got;
    const int64_t deadline = monotonic_ms() + timeout_ms;
    // A poll that times out or is interrupted only recomputes the time left, so interruptions
    // cannot extend the wait.
    for (int64_t left = timeout_ms; left > 0; left = deadline - monotonic_ms()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buf[256];
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
        if (find_keyboard_protocol_answers(got).attributes) {
            break;
        }
    }
    keyboard_protocol_answers found = find_keyboard_protocol_answers(got);
    other += found.other;
    return found.protocol;
}
