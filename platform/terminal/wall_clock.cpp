#include "platform/terminal/wall_clock.h"

#include "platform/machine/clock.h"
#include "platform/terminal/cursor_report.h"
#include "platform/terminal/frames.h"
#include "platform/terminal/linux_terminal.h"
#include "platform/terminal/terminal_input.h"

#include <time.h>

time_of_day tty_read_clock() {
    // Programs read the clock as they start work that takes a while ("Please
    // wait"): what they have drawn is shown before the work, not after it.
    tty_present_now();
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    localtime_r(&ts.tv_sec, &local);
    int64_t ms = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * int64_t{1000} +
                 ts.tv_nsec / 1000000;
    auto ticks = static_cast<uint32_t>(ms * ticks_per_day / 86400000);
    int day = local.tm_year * 400 + local.tm_yday;
    bool midnight = tty().last_day >= 0 && day != tty().last_day;
    tty().last_day = day;
    return {ticks, midnight};
}

void tty_idle(uint32_t ticks) {
    tty_make_pipe();
    tty_present_now();
    int64_t deadline = monotonic_ms() + (static_cast<int64_t>(ticks) * 86400000 / ticks_per_day);
    for (;;) {
        int64_t left = deadline - monotonic_ms();
        if (left <= 0 || !tty_wait_input(static_cast<int>(left))) {
            return;
        }
    }
}
