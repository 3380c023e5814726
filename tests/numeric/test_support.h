// Helpers shared by the numeric checks: bit access and hex text for doubles
// and extended values, exact decimal expansions of binary values (a small
// bignum), and references for the decimal conversion's digit rule and for
// the fixed-point rendering rule, written from the rules themselves.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "numeric/numeric.h"

namespace numeric_test {

std::uint64_t bits_of(double value);
double double_from_bits(std::uint64_t bits);

// "0x3FF0000000000000" for 1.0.
std::string hex(double value);
// "3FFF:8000000000000000" (sign and exponent, then significand) for 1.0.
std::string hex(numeric::ext80 value);

bool is_nan(numeric::ext80 value);
numeric::ext80 make_ext(std::uint16_t sign_exponent, std::uint64_t significand);

// Equal bits, or both NaN: NaN results promise their class, not a payload.
bool same_result(numeric::ext80 a, numeric::ext80 b);
bool same_result(double a, double b);

// The exact decimal value of a binary value: 0.digits x 10^point. `digits`
// has no leading or trailing zeros; it is empty for zero.
struct decimal_expansion {
    std::string digits;
    int point = 0;
};

// Exact expansion of (significand + (plus_half_unit ? 1/2 : 0)) x 2^exponent.
// plus_half_unit gives the point halfway to the next value of the same grid.
decimal_expansion expand_binary(std::uint64_t significand, int exponent, bool plus_half_unit);
// Exact expansion of |value| for a finite double.
decimal_expansion expand_double(double value);

// The number that the decimal conversion must read from `text`, as a string
// that a correctly rounding reader (strtold, mpfr_strtofr) takes at face
// value: "[-]DIGITSeEXP" with at most 24 digits after applying the
// 25-significant-digit rule, "0" or "-0" for zero, "0" when the text does not
// start with a number. Exponents beyond any finite result are clamped.
std::string reference_decimal_text(std::string_view text);

// The texts that the rendering rule allows for `value` with `decimals`
// places: one, or two where the remainder after 16 significant digits lies
// within a thousandth of one half (the direction is not fixed there).
std::vector<std::string> reference_render(double value, int decimals);

}  // namespace numeric_test
