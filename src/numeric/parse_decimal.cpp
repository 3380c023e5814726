// The exact conversion of a decimal answer to the extended format, then to
// double.
//
// The decimal value M * 10^E (M of at most 24 digits after the 25-digit rule)
// is rounded exactly: M * 5^E * 2^E for E >= 0, and (M * 2^s / 5^-E) * 2^(E-s)
// for E < 0 with enough quotient bits and the remainder as sticky bit. Big
// integers are only needed within the extended exponent range; beyond it the
// result is known to be zero or infinite.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numeric/big_uint.h"
#include "numeric/decimal_scan.h"
#include "numeric/ext80_internal.h"
#include "numeric/numeric.h"

namespace numeric {

namespace {

using detail::big_uint;
using detail::decimal_text;

// Quotient bits kept beyond the 64 of the significand, so that rounding at
// bit 64 sees a true round bit and a sticky bit.
constexpr std::int64_t quotient_bits = 130;

// Decimal exponents beyond which the value is certainly out of the extended
// range (above ~1.19e4932, below half of the smallest subnormal ~3.6e-4951),
// counted as digits + exponent (the value lies in [10^(n-1), 10^n)).
constexpr std::int64_t ext_overflow_magnitude = 4934;
constexpr std::int64_t ext_underflow_magnitude = -4952;

// The exact value of `d` rounded to the extended format, to nearest with
// ties to even.
ext80 to_extended(const decimal_text& d) {
    const ext80 zero = detail::signed_zero(d.negative);
    if (d.digits.is_zero()) {
        return zero;
    }
    const std::int64_t magnitude = d.digit_count + d.exponent;
    if (magnitude > ext_overflow_magnitude) {
        return detail::infinity(d.negative);
    }
    if (magnitude < ext_underflow_magnitude) {
        return zero;
    }
    std::uint64_t hi;
    std::uint64_t lo;
    std::int64_t binary_exponent;
    if (d.exponent >= 0) {
        big_uint value = d.digits;
        value.multiply_pow5(d.exponent);
        value.top_bits(hi, lo);
        binary_exponent = value.bit_length() - 1 + d.exponent;
    } else {
        big_uint divisor(1);
        divisor.multiply_pow5(-d.exponent);
        const std::int64_t scale =
            std::max<std::int64_t>(0, divisor.bit_length() - d.digits.bit_length() + quotient_bits);
        big_uint remainder = d.digits;
        remainder.shift_left(scale);
        // Long division, one quotient bit at a time from the top.
        const std::int64_t top = remainder.bit_length() - divisor.bit_length();
        big_uint shifted = divisor;
        shifted.shift_left(top);
        big_uint quotient;
        for (std::int64_t i = top; i >= 0; --i) {
            quotient.shift_left(1);
            if (compare(remainder, shifted) >= 0) {
                remainder.subtract(shifted);
                quotient.add_small(1);
            }
            shifted.shift_right_one();
        }
        quotient.top_bits(hi, lo);
        lo |= remainder.is_zero() ? 0 : 1;
        binary_exponent = quotient.bit_length() - 1 - scale + d.exponent;
    }
    return detail::round_pack(d.negative, binary_exponent, hi, lo);
}

}  // namespace

decimal_result parse_decimal(std::string_view text) {
    decimal_result result;
    const std::optional<decimal_text> d = detail::scan_decimal(text);
    if (!d) {
        return result;
    }
    result.extended = to_extended(*d);
    const double value = to_double(result.extended);
    if (std::isinf(value)) {
        result.status = conversion_status::out_of_range;
        return result;
    }
    result.value = value == 0.0 ? 0.0 : value;  // negative zero and underflow give +0.0
    return result;
}

}  // namespace numeric
