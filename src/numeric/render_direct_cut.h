// The direct cut: render_fixed's text for two or three decimals straight
// from the binary value, without its 16 significant digits.
//
// Why the cut is exact. Let |value| = m * 2^e with a 53-bit m and
// -63 <= e <= -1, and
//   v = |value| * 10^decimals = M * 2^e,   M = m * 10^decimals < 2^53 * 2^10,
// and D the 16-digit rounding of |value| times 10^decimals. The rule prints
// floor(D + 1/2): the cut with half up, or D itself when the 16th digit lies
// at or before the last decimal. Whichever way the 16-digit rounding goes,
// D lies within one unit of the 16th digit of v: with 10^p <= |value| and
// |value| < 2^(e + 53),
//   |D - v| < 10^(p - 15 + decimals) < 2^(e + 53) * 10^(decimals - 15),
// which is less than 2^53 * 10^(decimals - 15) in units of 2^e (9007.2 for
// three decimals). When v's fraction lies at least that far from 1/2, no
// half k + 1/2 lies between D and v, so floor(D + 1/2) = floor(v + 1/2),
// which the integer part and the fraction of v give directly. Values nearer
// a half, and other exponents, are left to the other engines.
//
// The engine is inline, unlike the others: render_fixed takes it for nearly
// every number, and a call that hands its optional result back through
// memory costs a quarter as much as the cut itself. Not part of the
// module's interface: included by render_engines.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "numeric/render_digits.h"

namespace numeric::detail {

namespace direct_cut {

// 2^53 * 10^(decimals - 15), rounded up: the proof's margin in units of 2^e.
inline constexpr std::uint64_t half_margin[] = {
    (std::uint64_t{1} << 53) / pow10[15] + 1, (std::uint64_t{1} << 53) / pow10[14] + 1,
    (std::uint64_t{1} << 53) / pow10[13] + 1, (std::uint64_t{1} << 53) / pow10[12] + 1};

// The printed value of m * 2^e in units of 10^-decimals, or none where the
// proof above does not hold.
template <int decimals>
inline std::optional<std::uint64_t> units(std::uint64_t m, int e) {
    static_assert(decimals >= 0 && decimals <= 3, "the margin covers 0 to 3 decimals");
    if (e > -1 || e < -63) {
        return std::nullopt;
    }
    const std::uint64_t scaled = m * pow10[decimals];
    const int fraction_bits = -e;
    const std::uint64_t fraction = scaled & ((std::uint64_t{1} << fraction_bits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (fraction_bits - 1);
    const std::uint64_t from_half = fraction >= half ? fraction - half : half - fraction;
    if (from_half < half_margin[decimals]) {
        return std::nullopt;
    }
    return (scaled >> fraction_bits) + (fraction > half ? 1 : 0);
}

// The cut and the writing of its digits as one straight path, with the
// decimals known to the compiler.
template <int decimals>
[[gnu::always_inline]] inline std::optional<std::size_t> render(std::uint64_t bits, char* out) {
    // |value| = m * 2^e with a 53-bit m for normal values; zeros and
    // subnormals have e = -1075, which the cut does not take.
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    const std::optional<std::uint64_t> printed = units<decimals>(m, e);
    if (!printed) {
        return std::nullopt;
    }
    return write_signed_units(bits, *printed, decimals, out);
}

}  // namespace direct_cut

// The direct cut for render_fixed's arguments; see render_engines.h.
[[gnu::always_inline]] inline std::optional<std::size_t> render_by_direct_cut(double value,
                                                                              int decimals,
                                                                              char* out) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The three decimals of every number of a piece block, and the two of
    // the piece shape's scale.
    if (decimals == 3) {
        return direct_cut::render<3>(bits, out);
    }
    if (decimals == 2) {
        return direct_cut::render<2>(bits, out);
    }
    return std::nullopt;
}

}  // namespace numeric::detail
