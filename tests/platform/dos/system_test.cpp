/*
 * Checks the DOS version and clock calls. A moment given to dos_clock_fix outlives the call and
 * answers dos_get_date and dos_get_time until std::nullopt releases it.
 */
#include <gtest/gtest.h>

#include "platform/dos/system.h"

namespace {

TEST(DosSystem, VersionIsFive) {
    dos_version v = dos_get_version();
    EXPECT_EQ(v.major, 5);
    EXPECT_EQ(v.minor, 0);
}

TEST(DosSystem, FixedClockGivesDateTimeAndWeekday) {
    struct row {
        dos_clock_moment moment;
        std::uint8_t weekday;
    };
    // A row may leave out seconds and hundredths; the expectations then compare with the defaults
    // of dos_clock_moment.
    const row rows[] = {
        {{1990, 1, 5, 14, 7}, 5},         // a Friday
        {{2000, 2, 29, 0, 0, 59, 99}, 2}, // a Tuesday, leap day
        {{2026, 12, 22, 23, 59, 30}, 2},
        {{1980, 1, 1, 0, 0}, 2},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.moment.year) + "-" + std::to_string(r.moment.month) + "-" +
                     std::to_string(r.moment.day));
        dos_clock_fix(r.moment);
        dos_date d = dos_get_date();
        dos_time t = dos_get_time();
        EXPECT_EQ(d.year, r.moment.year);
        EXPECT_EQ(d.month, r.moment.month);
        EXPECT_EQ(d.day, r.moment.day);
        EXPECT_EQ(d.weekday, r.weekday);
        EXPECT_EQ(t.hour, r.moment.hour);
        EXPECT_EQ(t.minute, r.moment.minute);
        EXPECT_EQ(t.second, r.moment.second);
        EXPECT_EQ(t.hundredths, r.moment.hundredths);
    }
    // The last row fixed the clock in 1980, so a year of 2024 or later shows that the real clock
    // answers again.
    dos_clock_fix(std::nullopt);
    dos_date real = dos_get_date();
    EXPECT_GE(real.year, 2024);
}

} // namespace
