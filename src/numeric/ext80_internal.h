// Primitives shared by the extended-format operations and the decimal
// conversion. Not part of the module's interface.
#pragma once

#include <cstdint>

#include "numeric/numeric.h"

namespace numeric::detail {

constexpr int ext_bias = 16383;
constexpr int ext_min_exponent = -16382;  // unbiased exponent of the smallest normal
constexpr int ext_max_exponent = 16383;   // unbiased exponent of the largest finite value
constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;

// Number of leading zero bits; 64 for zero.
int leading_zeros(std::uint64_t x);

// Zero of the given sign.
inline ext80 signed_zero(bool negative) {
    return ext80{0, static_cast<std::uint16_t>(negative ? 0x8000 : 0)};
}

// Shifts hi:lo right by `count` bits; bits shifted out are jammed into the
// lowest bit so that rounding still sees that the value was inexact.
inline void shift_right_jam(std::uint64_t& hi, std::uint64_t& lo, std::int64_t count) {
    if (count <= 0) {
        return;
    }
    if (count >= 128) {
        lo = (hi | lo) != 0 ? 1 : 0;
        hi = 0;
        return;
    }
    if (count >= 64) {
        const bool lost = lo != 0 || (count > 64 && (hi << (128 - count)) != 0);
        lo = count == 64 ? hi : hi >> (count - 64);
        hi = 0;
        lo |= lost ? 1 : 0;
        return;
    }
    const bool lost = (lo << (64 - count)) != 0;
    lo = (lo >> count) | (hi << (64 - count));
    hi >>= count;
    lo |= lost ? 1 : 0;
}

// A sum that carried out of hi: hi:lo moves one place right, the carry
// becomes its top bit and the bit that falls out is jammed into lo.
inline void shift_in_carry(std::uint64_t& hi, std::uint64_t& lo) {
    lo = (lo >> 1) | (hi << 63) | (lo & 1);
    hi = (hi >> 1) | top_bit;
}

// Rounds hi:lo to the 64 bits of hi, to nearest with ties to even, `lo`
// holding the bits below with any further ones jammed into its lowest bit.
// Returns true when the rounding carried out of hi: hi is then 2^63 and the
// value's exponent goes up by one.
//   hi = 2^64 - 1, lo = 2^63 -> hi = 2^63, true
inline bool round_to_64_bits(std::uint64_t& hi, std::uint64_t lo) {
    if (lo > top_bit || (lo == top_bit && (hi & 1) != 0)) {
        ++hi;
        if (hi == 0) {
            hi = top_bit;
            return true;
        }
    }
    return false;
}

// `bits` shifted right by `shift` places, 1 <= shift <= 64, rounded to
// nearest with ties to even on the bits shifted out. The result can reach
// 2^(64 - shift), one bit more than it keeps: the caller carries that.
//   (0x7FF, 11) -> 1   (0x400, 11) -> 0   (0xC00, 11) -> 2
inline std::uint64_t round_shift_right(std::uint64_t bits, int shift) {
    std::uint64_t kept = shift == 64 ? 0 : bits >> shift;
    const std::uint64_t rest = shift == 64 ? bits : bits & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) {
        ++kept;
    }
    return kept;
}

// Rounds (hi + lo / 2^64) * 2^(exponent - 63) to the extended format, to
// nearest with ties to even. `hi` must have bit 63 set; `lo` holds the bits
// below it, with any further nonzero bits already jammed into its lowest bit.
// Handles extended subnormals, underflow to zero and overflow to infinity.
ext80 round_pack(bool negative, std::int64_t exponent, std::uint64_t hi, std::uint64_t lo);

// The full 128-bit product hi:lo of a and b.
void multiply_64(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo);

// The infinity of the given sign.
ext80 infinity(bool negative);

}  // namespace numeric::detail
