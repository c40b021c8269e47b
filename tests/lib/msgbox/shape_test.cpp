#include "lib/msgbox/shape.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace {

struct shape_case {
    uint16_t n, t, k, s;
};

TEST(ShapeRule, GivesTheWidthsOfTheLibrarysArithmetic) {
    // Among them the widths where double precision (512/1/0) or the true
    // golden ratio (1325/0/0, 422/0/4) would give one less.
    const shape_case cases[] = {
        {13, 0, 0, 10},   {43, 0, 0, 15},  {49, 1, 0, 18},   {62, 1, 0, 19},   {100, 0, 0, 21},
        {200, 0, 0, 29},  {227, 2, 2, 37}, {300, 2, 10, 54}, {500, 0, 0, 43},  {1000, 0, 0, 60},
        {2000, 0, 0, 83}, {2, 0, 0, 7},    {512, 1, 0, 46},  {1325, 0, 0, 69}, {422, 0, 4, 46},
        {0, 0, 0, 0},     {0, 2, 24, 0},   {0, 1, 65535, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n=" << c.n << " t=" << c.t << " k=" << c.k);
        EXPECT_EQ(shape_rule(c.n, c.t, c.k), c.s);
    }
}

// The rule in real numbers with the stored constants: s = floor(n / h +
// 0.9999027...), h the positive root of 2 phi h^2 + (phi B - 8) h - n = 0.
double real_shape(int n, int t, int k) {
    const double phi = 848325.0 / 524288.0;
    const double b = 2.0 * t + 1.5 * k + 8.0;
    const double c = phi * b - 8.0;
    const double h = (std::sqrt(8.0 * phi * n + c * c) - c) / (4.0 * phi);
    return n / h + 524237.0 / 524288.0;
}

TEST(ShapeRule, EndsForEveryBoxOfUpTo2000CharactersAnd24Breaks) {
    // Includes the inputs on which the reciprocal's iteration cycles, such as
    // (2, 2, 6) and (2, 0, 14). Each width stays within one of the real
    // value, so a cycle is left at a value next to the true reciprocal.
    for (uint16_t n = 1; n <= 2000; ++n) {
        for (uint16_t t = 0; t <= 2; ++t) {
            for (uint16_t k = 0; k <= 24; ++k) {
                const double real = real_shape(n, t, k);
                const uint16_t s = shape_rule(n, t, k);
                if (std::abs(s - std::floor(real)) > 1.0) {
                    ADD_FAILURE() << "n=" << n << " t=" << t << " k=" << k << " s=" << s << " real "
                                  << real;
                }
            }
        }
    }
}

TEST(ShapeRule, EndsForCountsFarBeyondAnyText) {
    // Up to 64 KiB of text or of break marks: where the iterations cannot
    // converge they end, and nothing of one call carries over to the next.
    EXPECT_EQ(shape_rule(65535, 0, 0), std::floor(real_shape(65535, 0, 0)));
    for (const auto [n, t, k] :
         {std::array<uint16_t, 3>{1, 0, 65535}, std::array<uint16_t, 3>{65535, 2, 65535},
          std::array<uint16_t, 3>{2, 0, 32326}}) {
        SCOPED_TRACE(testing::Message() << "n=" << n << " t=" << t << " k=" << k);
        const uint16_t first = shape_rule(n, t, k);
        EXPECT_EQ(shape_rule(13, 0, 0), 10);
        EXPECT_EQ(shape_rule(n, t, k), first);
    }
}

TEST(LayoutNumber, ConvertsFromAndToIntegers) {
    EXPECT_EQ(num_from_int(1), (layout_number{0x62, 1, 0x40000000}));
    EXPECT_EQ(num_from_int(0), (layout_number{0, 1, 0}));
    EXPECT_EQ(num_from_int(0xFFFFFFFFu), (layout_number{0x81, 1, 0x7FFFFFFF}));
    EXPECT_EQ(num_from_int(10), num_ten);
    EXPECT_EQ(num_to_int(num_rounding_addend), 0u);
    EXPECT_EQ(num_to_int(num_from_int(12345)), 12345u);
    EXPECT_EQ(num_to_int(num_from_int(0x7FFFFFFEu)), 0x7FFFFFFEu);
    EXPECT_EQ(num_to_int(num_from_int(0x80000000u)), 0x7FFFFFFFu);          // exponent above 128
    EXPECT_EQ(num_to_int(layout_number{0x81, 1, 0x40000000}), 0x7FFFFFFFu); // 2^32
    EXPECT_EQ(num_to_int(layout_number{0x62, 0, 0x60000000}), 1u);          // -1.5: sign ignored
    EXPECT_EQ(num_to_int(num_tenth), 0u);
}

TEST(LayoutNumber, MultiplyRoundsOnlyAboveTheHalf) {
    const layout_number three{0x62, 1, 0x40000003};
    const layout_number two_more{0x62, 1, 0x40000002};
    EXPECT_EQ(num_multiply(three, num_two), (layout_number{0x63, 1, 0x40000004}));
    EXPECT_EQ(num_multiply(two_more, num_two), (layout_number{0x63, 1, 0x40000000}));
    EXPECT_EQ(num_multiply(num_one, num_one), num_one);
    EXPECT_EQ(num_multiply(num_from_int(0), num_ten), (layout_number{0, 1, 0}));
    EXPECT_EQ(num_multiply(num_from_int(0), layout_number{0x62, 0, 0x40000000}),
              (layout_number{0, 0, 0}));
    EXPECT_EQ(num_multiply(num_golden_ratio, num_eight), (layout_number{0x65, 1, 0x678E2800}));
    EXPECT_EQ(num_multiply(num_tenth, num_ten), num_one); // 0.0999... x 10 rounds up to 1
}

TEST(LayoutNumber, AddLosesTheBitsShiftedOut) {
    const layout_number tiny{0x62 - 40, 1, 0x40000000}; // 2^-40
    EXPECT_EQ(num_add(num_one, tiny), num_one);
    EXPECT_EQ(num_add(tiny, num_one), num_one);
    EXPECT_EQ(num_add(num_one, num_one), num_two);
    EXPECT_EQ(num_add(num_one, num_half), num_break_weight);
    EXPECT_EQ(num_subtract(num_one, num_one), (layout_number{0, 1, 0}));
    EXPECT_EQ(num_subtract(num_half, num_one), (layout_number{0x61, 0, 0x40000000}));
    EXPECT_EQ(num_subtract(num_eight, num_two), num_from_int(6));
    // 2^-30 survives the shift by 30 places, 2^-31 does not.
    EXPECT_EQ(num_add(num_one, layout_number{0x62 - 30, 1, 0x40000000}),
              (layout_number{0x62, 1, 0x40000001}));
    EXPECT_EQ(num_add(num_one, layout_number{0x62 - 31, 1, 0x40000000}), num_one);
}

TEST(LayoutNumber, ComparesMagnitudesAndSignedValues) {
    const layout_number minus_two = num_subtract(num_from_int(0), num_two);
    const layout_number minus_one = num_subtract(num_from_int(0), num_one);
    EXPECT_EQ(num_compare_magnitude(minus_two, num_one), std::strong_ordering::greater);
    EXPECT_EQ(num_compare_magnitude(num_one, minus_one), std::strong_ordering::equal);
    EXPECT_EQ(num_compare_signed(minus_two, num_one), std::strong_ordering::less);
    EXPECT_EQ(num_compare_signed(minus_two, minus_one), std::strong_ordering::less);
    EXPECT_EQ(num_compare_signed(minus_one, minus_two), std::strong_ordering::greater);
    EXPECT_EQ(num_compare_signed(num_one, minus_one), std::strong_ordering::greater);
    EXPECT_EQ(num_compare_signed(num_from_int(11), num_ten), std::strong_ordering::greater);
    EXPECT_EQ(num_compare_signed(num_ten, num_ten), std::strong_ordering::equal);
}

TEST(LayoutNumber, ReciprocalAndRootComeCloseInTheStoredArithmetic) {
    struct real_case {
        uint32_t v;
        double reciprocal, root;
    };
    for (const auto& c :
         {real_case{1, 1.0, 1.0}, real_case{4, 0.25, 2.0}, real_case{10, 0.1, std::sqrt(10.0)},
          real_case{1000, 0.001, std::sqrt(1000.0)},
          real_case{65535, 1.0 / 65535, std::sqrt(65535.0)}}) {
        SCOPED_TRACE(testing::Message() << "v=" << c.v);
        const auto value = [](layout_number x) {
            return std::ldexp(static_cast<double>(x.mantissa), x.exponent - 128);
        };
        EXPECT_NEAR(value(num_reciprocal(num_from_int(c.v))), c.reciprocal, c.reciprocal * 1e-7);
        EXPECT_NEAR(value(num_square_root(num_from_int(c.v))), c.root, 1e-4);
    }
    // No power of ten lies above the largest exponent, and 1 / 0 diverges:
    // both end.
    EXPECT_EQ(num_reciprocal(layout_number{0xFF, 1, 0x7FFFFFFF}).sign, 1);
    EXPECT_EQ(num_reciprocal(num_from_int(0)).sign, 1);
}

} // namespace
