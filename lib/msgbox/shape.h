// The shape rule of the message box and the small binary floating-point
// arithmetic it is computed in. Every result is bit for bit that of the
// library's own number type: an 8-bit exponent, a sign byte and a 32-bit
// mantissa with truncating shifts and a multiply that rounds up only when the
// dropped half of the product's low word is above 8000h. Ordinary floating
// point gives other box widths for some texts.
#pragma once

#include <compare>
#include <cstdint>

// Value = mantissa x 2^(exponent - 128), negated when sign is 0. Normalised:
// 2^30 <= mantissa < 2^31, or exponent = mantissa = 0 for zero. Exponent
// arithmetic is 8-bit and wraps.
struct layout_number {
    uint8_t exponent = 0;
    uint8_t sign = 1; // 1 positive, 0 negative
    uint32_t mantissa = 0;

    friend bool operator==(const layout_number&, const layout_number&) = default;
};

// The stored constants.
inline constexpr layout_number num_reciprocal_tolerance{0x49, 1, 0x40000000}; // 2^-25
inline constexpr layout_number num_root_tolerance{0x53, 1, 0x40000000};       // 2^-15
inline constexpr layout_number num_tenth{0x5E, 1, 0x66666666};                // 0.0999999999767
inline constexpr layout_number num_half{0x61, 1, 0x40000000};
inline constexpr layout_number num_rounding_addend{0x61, 1, 0x7FFCD000}; // 0.9999027252197265625
inline constexpr layout_number num_one{0x62, 1, 0x40000000};
inline constexpr layout_number num_break_weight{0x62, 1, 0x60000000}; // 1.5
inline constexpr layout_number num_golden_ratio{0x62, 1, 0x678E2800}; // 1.6180515289306640625
inline constexpr layout_number num_two{0x63, 1, 0x40000000};
inline constexpr layout_number num_four{0x64, 1, 0x40000000};
inline constexpr layout_number num_eight{0x65, 1, 0x40000000};
inline constexpr layout_number num_ten{0x65, 1, 0x50000000};

// Brings a number to normal form: a mantissa with bit 31 set is shifted right
// once; a zero mantissa gives exponent 0; otherwise the mantissa is shifted
// left until bit 30 is set, the exponent following each shift.
layout_number num_normalise(layout_number x);

// v as a positive layout number.
layout_number num_from_int(uint32_t v);

// The integer part of |x| (truncated toward zero); 7FFFFFFFh when |x| >= 2^32.
uint32_t num_to_int(layout_number x);

// Orders |a| and |b|: exponents, then the mantissas.
std::strong_ordering num_compare_magnitude(layout_number a, layout_number b);

// Orders a and b by sign, exponent and mantissa, both negative reversed.
std::strong_ordering num_compare_signed(layout_number a, layout_number b);

// a + b: the smaller operand's mantissa is shifted right to the larger's
// exponent (bits shifted out are lost), then added or subtracted.
layout_number num_add(layout_number a, layout_number b);

// a - b, that is a + (-b).
layout_number num_subtract(layout_number a, layout_number b);

// a x b: the upper 32 bits of the 64-bit product, plus 1 when bits 16 to 31
// of the product are above 8000h (an exact 8000h does not round up).
layout_number num_multiply(layout_number a, layout_number b);

// 1 / a by Newton's iteration from the power of ten above a, ending when a
// step changes the value by less than 2^-25. Where the truncating arithmetic
// makes the steps cycle without ever getting that small, it ends at the
// first value that repeats an earlier one; a start that cannot converge (a
// of zero or below) ends after a bounded number of steps.
layout_number num_reciprocal(layout_number a);

// a x reciprocal(b).
layout_number num_divide(layout_number a, layout_number b);

// The square root of a by Heron's iteration from one, ending when a step
// changes the value by less than 2^-15; a cycle or a start that cannot
// converge ends as in num_reciprocal.
layout_number num_square_root(layout_number a);

// x x x.
layout_number num_square(layout_number x);

// The line width s that makes a box for a body of n characters (each word
// with one blank), t title and bottom lines (0 to 2) and k breaks about 2
// x golden ratio times as wide as high; 0 when n is 0.
uint16_t shape_rule(uint16_t n, uint16_t t, uint16_t k);
