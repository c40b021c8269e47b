// For tests of what a directory's change time proves (dir_stamp.h): a tree
// made a moment ago counts as settled while a settled_clock is set, and a
// change made after next_clock_tick() gets a later change time than any
// entry made or stamp taken before it.
#pragma once

#include <time.h>

#include <cstdint>

#include "platform/dos/dir_stamp.h"

namespace testing_support {

class settled_clock {
  public:
    explicit settled_clock(std::int64_t seconds_ahead) { dir_stamp_clock_ahead(seconds_ahead); }
    settled_clock(const settled_clock&) = delete;
    settled_clock& operator=(const settled_clock&) = delete;
    ~settled_clock() { dir_stamp_clock_ahead(0); }
};

// Far enough ahead that every change time of a fresh tree counts as settled.
inline constexpr std::int64_t clock_settled = 3600;

// Waits until the coarse clock that file systems take change times from has
// moved on. A stamp counted as settled by the clock set ahead would not see
// a change made in the same tick of that clock as the stamp; a settled stamp
// in real use is seconds older than any later change.
inline void next_clock_tick() {
    struct timespec start {
    }, now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
    const struct timespec pause = {0, 1000000};
    do {
        ::nanosleep(&pause, nullptr);
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

} // namespace testing_support
