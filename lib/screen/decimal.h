// Numbers in decimal, the one way the screen writers, the list engine and
// the programs write them: no leading zeros ("0" for zero), "-" before a
// negative value. Built in place without an allocation, so the writers that
// run on the way out (out of memory, a fault) may use it too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

struct decimal_text {
    std::array<char, 21> chars{}; // a 64-bit value's sign and 19 digits
    std::size_t size = 0;

    constexpr std::string_view view() const { return {chars.data(), size}; }
    // The digits alone, without the sign.
    constexpr std::size_t digits() const { return size > 0 && chars[0] == '-' ? size - 1 : size; }
};

constexpr decimal_text decimal(std::int64_t value) {
    // The magnitude is taken unsigned so that the most negative value has one.
    std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1u : static_cast<std::uint64_t>(value);
    std::array<char, 20> reversed{};
    std::size_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    decimal_text text;
    if (value < 0) text.chars[text.size++] = '-';
    while (n > 0)
        text.chars[text.size++] = reversed[--n];
    return text;
}
