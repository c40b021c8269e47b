#include "lib/msgbox/shape.h"

#include <array>

namespace {

// Bound on the steps of each iteration. Every input of the shape rule that
// converges does so in far fewer steps; the bound only ends iterations that
// cannot converge, and the power-of-ten search, whose 8-bit exponent would
// otherwise wrap around forever for a value near the top of the range.
constexpr int max_steps = 64;

layout_number negated(layout_number x) {
    x.sign = x.sign == 0 ? 1 : 0;
    return x;
}

// Steps of one Newton or Heron iteration, kept so that a step that returns
// to an earlier value (a cycle that never meets the tolerance) ends it.
struct iteration_history {
    std::array<layout_number, max_steps> seen{};
    int count = 0;

    // Records x; true when x was seen before or the bound is reached.
    bool repeats_or_full(layout_number x) {
        for (int i = 0; i < count; ++i) {
            if (seen[i] == x) {
                return true;
            }
        }
        if (count == max_steps) {
            return true;
        }
        seen[count++] = x;
        return false;
    }
};

} // namespace

layout_number num_normalise(layout_number x) {
    if ((x.mantissa & 0x80000000u) != 0) {
        x.mantissa >>= 1;
        ++x.exponent;
    } else if (x.mantissa == 0) {
        x.exponent = 0;
    } else {
        while ((x.mantissa & 0x40000000u) == 0) {
            x.mantissa <<= 1;
            --x.exponent;
        }
    }
    return x;
}

layout_number num_from_int(uint32_t v) {
    return num_normalise(layout_number{128, 1, v});
}

uint32_t num_to_int(layout_number x) {
    if (x.exponent == 128) {
        return x.mantissa;
    }
    if (x.exponent > 128) {
        return 0x7FFFFFFFu;
    }
    const int shift = 128 - x.exponent;
    return shift >= 32 ? 0 : x.mantissa >> shift;
}

std::strong_ordering num_compare_magnitude(layout_number a, layout_number b) {
    if (a.exponent != b.exponent) {
        return a.exponent <=> b.exponent;
    }
    return a.mantissa <=> b.mantissa;
}

std::strong_ordering num_compare_signed(layout_number a, layout_number b) {
    if (a.sign == 0 && b.sign == 0) {
        std::swap(a, b);
    }
    const unsigned key_a = a.sign * 256u + a.exponent;
    const unsigned key_b = b.sign * 256u + b.exponent;
    if (key_a != key_b) {
        return key_a <=> key_b;
    }
    return a.mantissa <=> b.mantissa;
}

layout_number num_add(layout_number a, layout_number b) {
    const bool a_larger = num_compare_magnitude(a, b) != std::strong_ordering::less;
    const layout_number x = a_larger ? a : b;
    const layout_number y = a_larger ? b : a;
    if (y.exponent == 0) {
        return x;
    }
    // The larger magnitude has the larger (or equal) exponent, so the
    // difference is the number of one-bit shifts that line y up with x.
    const int shift = static_cast<uint8_t>(x.exponent - y.exponent);
    const uint32_t shifted = shift >= 32 ? 0 : y.mantissa >> shift;
    layout_number result = x;
    result.mantissa = x.sign == y.sign ? x.mantissa + shifted : x.mantissa - shifted;
    return num_normalise(result);
}

layout_number num_subtract(layout_number a, layout_number b) {
    return num_add(a, negated(b));
}

layout_number num_multiply(layout_number a, layout_number b) {
    layout_number result;
    result.sign = a.sign == b.sign ? 1 : 0;
    if (a.exponent == 0 || b.exponent == 0) {
        return result;
    }
    const uint64_t product = static_cast<uint64_t>(a.mantissa) * b.mantissa;
    result.mantissa = static_cast<uint32_t>(product >> 32);
    if (((product >> 16) & 0xFFFFu) > 0x8000u) {
        ++result.mantissa;
    }
    result.exponent = static_cast<uint8_t>(a.exponent + b.exponent - 128 + 32);
    return num_normalise(result);
}

layout_number num_reciprocal(layout_number a) {
    layout_number x = num_tenth;
    layout_number p = num_ten;
    for (int step = 0; step < max_steps && num_compare_signed(a, p) != std::strong_ordering::less;
         ++step) {
        p = num_multiply(num_ten, p);
        x = num_multiply(num_tenth, x);
    }
    iteration_history history;
    history.repeats_or_full(x);
    for (;;) {
        const layout_number y = x;
        const layout_number t = num_subtract(num_two, num_multiply(a, y));
        const layout_number next = num_multiply(y, t);
        const layout_number d = num_subtract(next, y);
        if (num_compare_magnitude(num_reciprocal_tolerance, d) == std::strong_ordering::greater ||
            history.repeats_or_full(next)) {
            return next;
        }
        x = next;
    }
}

layout_number num_divide(layout_number a, layout_number b) {
    return num_multiply(a, num_reciprocal(b));
}

layout_number num_square_root(layout_number a) {
    layout_number x = num_one;
    iteration_history history;
    history.repeats_or_full(x);
    for (;;) {
        const layout_number y = x;
        const layout_number q = num_divide(a, y);
        const layout_number next = num_multiply(num_half, num_add(q, y));
        const layout_number d = num_subtract(next, y);
        if (num_compare_magnitude(num_root_tolerance, d) == std::strong_ordering::greater ||
            history.repeats_or_full(next)) {
            return next;
        }
        x = next;
    }
}

layout_number num_square(layout_number x) {
    return num_multiply(x, x);
}

uint16_t shape_rule(uint16_t n, uint16_t t, uint16_t k) {
    if (n == 0) {
        return 0;
    }
    const layout_number big_n = num_from_int(n);
    const layout_number big_t = num_from_int(t);
    const layout_number big_k = num_from_int(k);
    const layout_number t2 = num_multiply(num_two, big_t);
    const layout_number k2 = num_multiply(num_break_weight, big_k);
    const layout_number a = num_add(t2, k2);
    const layout_number b = num_add(num_eight, a);
    const layout_number g1 = num_multiply(num_golden_ratio, b);
    const layout_number c = num_subtract(g1, num_eight);
    const layout_number p = num_multiply(num_golden_ratio, num_eight);
    const layout_number q = num_multiply(big_n, p);
    const layout_number r = num_square(c);
    const layout_number d1 = num_add(q, r);
    const layout_number s = num_square_root(d1);
    const layout_number d = num_subtract(s, c);
    const layout_number f = num_multiply(num_golden_ratio, num_four);
    const layout_number h = num_divide(d, f);
    const layout_number w = num_divide(big_n, h);
    const layout_number x = num_add(num_rounding_addend, w);
    return static_cast<uint16_t>(num_to_int(x));
}
