// The host's monotonic clock in milliseconds, and a wait on it that a
// signal does not cut short: for the timeouts and pauses of the terminal,
// the printer, the drive table and the replace of a file (platform-internal).
#pragma once

#include "platform/internal.h"

#include <time.h>

#include <cerrno>
#include <cstdint>

// Milliseconds of the monotonic clock.
inline std::int64_t monotonic_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Waits `ms` milliseconds, the whole of them.
inline void sleep_ms(std::int64_t ms) {
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}
