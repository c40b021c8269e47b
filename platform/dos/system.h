// DOS date, time and version (INT 21h functions 2Ah, 2Ch, 30h).
#pragma once

#include <cstdint>
#include <optional>

struct dos_date {
    std::uint16_t year;   // 1980..2099
    std::uint8_t month;   // 1..12
    std::uint8_t day;     // 1..31
    std::uint8_t weekday; // 0 Sunday .. 6 Saturday
};

struct dos_time {
    std::uint8_t hour;       // 0..23
    std::uint8_t minute;     // 0..59
    std::uint8_t second;     // 0..59
    std::uint8_t hundredths; // 0..99
};

struct dos_version {
    std::uint8_t major;
    std::uint8_t minor;
};

// A moment of the local clock, for dos_clock_fix.
struct dos_clock_moment {
    std::uint16_t year;
    std::uint8_t month;
    std::uint8_t day;
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second = 0;
    std::uint8_t hundredths = 0;
};

// Today's local date (2Ah).
dos_date dos_get_date();

// The local time of day (2Ch).
dos_time dos_get_time();

// The DOS version: 5.00 (30h).
dos_version dos_get_version();

// Test seam: with a moment, dos_get_date and dos_get_time report that moment
// (the weekday computed from the date) until called again with nullopt,
// which goes back to the real clock. Tests pin the date of a printed report
// this way ("5 January 1990 14:07" is {1990, 1, 5, 14, 7}).
void dos_clock_fix(std::optional<dos_clock_moment> fixed);
