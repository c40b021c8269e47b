/*
 * Date and time both come from now(), which gives the moment set by dos_clock_fix while there is
 * one and otherwise reads the host clock as local time.
 */
#include "platform/dos/system.h"

#include <sys/time.h>

#include <ctime>

namespace {

std::optional<dos_clock_moment> fixed_moment;

// Sakamoto's method: 0 Sunday .. 6 Saturday.
std::uint8_t weekday_of(int year, int month, int day) {
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // Keeps the table index in range; such a month gives 0, the same value as Sunday.
    if (month < 1 || month > 12) return 0;
    // January and February count with the year before, as the leap day comes after them: 5 January
    // 1990 gives (1989 + 497 - 19 + 4 + 0 + 5) % 7 = 5, Friday.
    if (month < 3) year -= 1;
    return static_cast<std::uint8_t>(
        (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7);
}

dos_clock_moment now() {
    if (fixed_moment) return *fixed_moment;
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::time_t seconds = tv.tv_sec;
    std::tm local{};
    ::localtime_r(&seconds, &local);
    // A leap second (60) is reported as 59, and 999999 microseconds become 99 hundredths.
    return {static_cast<std::uint16_t>(local.tm_year + 1900),
            static_cast<std::uint8_t>(local.tm_mon + 1),
            static_cast<std::uint8_t>(local.tm_mday),
            static_cast<std::uint8_t>(local.tm_hour),
            static_cast<std::uint8_t>(local.tm_min),
            static_cast<std::uint8_t>(local.tm_sec > 59 ? 59 : local.tm_sec),
            static_cast<std::uint8_t>(tv.tv_usec / 10000)};
}

} // namespace

dos_date dos_get_date() {
    dos_clock_moment m = now();
    return {m.year, m.month, m.day, weekday_of(m.year, m.month, m.day)};
}

dos_time dos_get_time() {
    dos_clock_moment m = now();
    return {m.hour, m.minute, m.second, m.hundredths};
}

dos_version dos_get_version() {
    return {5, 0};
}

void dos_clock_fix(std::optional<dos_clock_moment> fixed) {
    fixed_moment = fixed;
}
