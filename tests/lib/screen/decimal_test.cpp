// Numbers in decimal: the digits, the sign and the count of digits that
// keepdirs's counters use.
#include "lib/screen/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Checks the conversion of signed 64-bit numbers to text, once at compile time, so that decimal
// must stay constexpr, and then at run time against fixed texts and std::to_string.
static_assert(decimal(1990).view() == "1990");

TEST(Decimal, DigitsWithoutLeadingZerosAndTheSign) {
    struct decimal_case {
        std::int64_t value;
        std::string_view text;
        std::size_t digits;
    };
    // digits leaves out the sign, so -1 counts 1. The smallest value cannot be negated in 64
    // signed bits, as its magnitude is one above the maximum.
    const decimal_case cases[] = {
        {0, "0", 1},
        {7, "7", 1},
        {10, "10", 2},
        {65535, "65535", 5},
        {-1, "-1", 1},
        {-32768, "-32768", 5},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854775807", 19},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808", 19},
    };
    for (const decimal_case& c : cases) {
        SCOPED_TRACE(c.value);
        const decimal_text text = decimal(c.value);
        EXPECT_EQ(text.view(), c.text);
        EXPECT_EQ(text.view(), std::to_string(c.value));
        EXPECT_EQ(text.digits(), c.digits);
    }
}

} // namespace
