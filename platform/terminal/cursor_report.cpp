/*
 * Picks the terminal's cursor report out of input that also carries typed keys. The blocking query
 * and the search for a late answer share one scan, which tries each ESC [ until one parses whole.
 * No state is kept between calls: leftover bytes and the time of an unanswered query stay with the
 * caller.
 */
#include "platform/terminal/cursor_report.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace {

// The report whose ESC [ stands at `at`, if the bytes from there are one.
std::optional<cursor_report> report_at(std::string_view bytes, std::size_t at) {
    int values[2] = {0, 0};
    int which = 0;
    for (std::size_t i = at + 2; i < bytes.size(); ++i) {
        char c = bytes[i];
        // A value that has reached 10000 takes no further digit; the next one rejects the report,
        // so the int cannot overflow.
        if (c >= '0' && c <= '9' && values[which] < 10000) {
            values[which] = values[which] * 10 + (c - '0');
        } else if (c == ';' && which == 0) {
            which = 1;
        } else if (c == 'R' && which == 1 && values[0] > 0 && values[1] > 0) {
            // ESC [ 5 ; 12 R found at offset 3 gives row 4, column 11, begin 3 and end 10.
            return cursor_report{values[0] - 1, values[1] - 1, at, i + 1};
        } else {
            break;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<cursor_report> find_cursor_report(std::string_view bytes) {
    for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
         at = bytes.find("\x1b[", at + 1)) {
        if (std::optional<cursor_report> r = report_at(bytes, at)) {
            return r;
        }
    }
    return std::nullopt;
}

std::optional<cursor_report> find_late_cursor_report(std::string_view bytes, int64_t asked_ms,
                                                     int64_t now_ms) {
    if (asked_ms < 0 || now_ms - asked_ms > late_answer_ms) {
        return std::nullopt;
    }
    return find_cursor_report(bytes);
}

std::optional<cursor_report> ask_cursor_report(int fd, int timeout_ms, std::string& other) {
    std::string_view query = "\x1b[6n";
    while (write(fd, query.data(), query.size()) < 0) {
        if (errno != EINTR && errno != EAGAIN) {
            return std::nullopt;
        }
    }
    std::string got;
    // Fixed once, so keys arriving meanwhile do not extend the wait.
    int64_t deadline = monotonic_ms() + timeout_ms;
    for (int64_t left = timeout_ms; left > 0; left = deadline - monotonic_ms()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) {
            continue;
        }
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<std::size_t>(n));
        // Searches everything read so far, since a report may be split between reads.
        if (std::optional<cursor_report> r = find_cursor_report(got)) {
            other += got.substr(0, r->begin);
            other += got.substr(r->end);
            return r;
        }
    }
    other += got;
    return std::nullopt;
}
