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
