// The 16 digits in integers: render_fixed's text from the value's 16
// significant digits computed exactly in 64- and 128-bit integers, then cut
// after the last decimal with half up. Exact wherever it answers: the
// rounding to 16 digits is that of the binary value itself (to nearest, ties
// to even), and the cut works on those digits alone.
#include <cstdint>
#include <cstring>

#include "numeric/ext80_internal.h"
#include "numeric/numeric.h"
#include "numeric/render_digits.h"
#include "numeric/render_engines.h"

namespace numeric::detail {

namespace {

// The 16 significant digits as an integer in [10^15, 10^16] and the power of
// ten of the first: |value| ~ significand * 10^(exponent - 15).
struct decimal_significand {
    std::uint64_t significand;
    int exponent;
};
constexpr std::uint64_t smallest_significand = pow10[significant_digits - 1];
constexpr std::uint64_t significand_limit = pow10[significant_digits];

// 5^k below 2^63, so that a 53-bit significand times 5^k fits 116 bits.
constexpr int largest_pow5 = 27;
constexpr std::uint64_t pow5(int k) {
    std::uint64_t p = 1;
    for (int i = 0; i < k; ++i) {
        p *= 5;
    }
    return p;
}
constexpr std::uint64_t pow5_table[largest_pow5 + 1] = {
    pow5(0),  pow5(1),  pow5(2),  pow5(3),  pow5(4),  pow5(5),  pow5(6),
    pow5(7),  pow5(8),  pow5(9),  pow5(10), pow5(11), pow5(12), pow5(13),
    pow5(14), pow5(15), pow5(16), pow5(17), pow5(18), pow5(19), pow5(20),
    pow5(21), pow5(22), pow5(23), pow5(24), pow5(25), pow5(26), pow5(27)};

// floor(log10(2^e2)) for |e2| < 1000: 78913 / 2^18 is log10(2) to 7 digits.
int floor_log10_pow2(int e2) {
    return e2 >= 0 ? (e2 * 78913) >> 18 : -((-e2 * 78913 + (1 << 18) - 1) >> 18);
}

// m * 2^e * 10^k, for m < 2^53, 0 <= k <= largest_pow5 and a result below
// 2^64: its integer part, and that rounded to nearest with ties to even.
struct scaled_integer {
    std::uint64_t floor;
    std::uint64_t nearest;
};

scaled_integer scale_by_pow10(std::uint64_t m, int e, int k) {
    // m * 10^k * 2^e = (m * 5^k) * 2^(e + k)
    std::uint64_t hi;
    std::uint64_t lo;
    multiply_64(m, pow5_table[k], hi, lo);
    const int shift = e + k;
    if (shift >= 0) {
        // The product is then the whole result, below 2^64, so hi is 0.
        return {lo << shift, lo << shift};
    }
    const int r = -shift;  // at most 91: e >= -91 for the magnitudes taken
    std::uint64_t q;
    bool half;
    bool below_half_nonzero;
    if (r < 64) {
        q = (lo >> r) | (hi << (64 - r));
        half = ((lo >> (r - 1)) & 1) != 0;
        below_half_nonzero = r > 1 && (lo << (65 - r)) != 0;
    } else if (r == 64) {
        q = hi;
        half = (lo >> 63) != 0;
        below_half_nonzero = (lo << 1) != 0;
    } else {
        q = hi >> (r - 64);
        half = ((hi >> (r - 65)) & 1) != 0;
        below_half_nonzero = lo != 0 || (r > 65 && (hi << (129 - r)) != 0);
    }
    return {q, q + ((half && (below_half_nonzero || (q & 1) != 0)) ? 1 : 0)};
}

// The 16 significant digits of |value| = m * 2^e, rounded to nearest with
// ties to even (10^16 where 9.999...95 rounded up). None when the magnitude
// is outside what the integer arithmetic takes or the 16th digit would lie
// before the last decimal.
std::optional<decimal_significand> round_to_16_digits(std::uint64_t m, int e, int decimals) {
    // 10^exponent <= |value| < 10^(exponent + 1) for exponent one of
    // estimate, estimate + 1.
    const int estimate = floor_log10_pow2(e + 52);
    const int highest_exponent = significant_digits - 1 - decimals;
    if (estimate < significant_digits - 1 - largest_pow5 || estimate > highest_exponent) {
        return std::nullopt;
    }
    int exponent = estimate;
    scaled_integer digits = scale_by_pow10(m, e, significant_digits - 1 - exponent);
    if (digits.floor >= significand_limit) {
        ++exponent;
        if (exponent > highest_exponent) {
            return std::nullopt;
        }
        digits = scale_by_pow10(m, e, significant_digits - 1 - exponent);
    }
    if (digits.floor < smallest_significand) {
        return std::nullopt;  // never, unless the estimate were off
    }
    return decimal_significand{digits.nearest, exponent};
}

// "0.000" for three decimals: zero of either sign prints unsigned.
std::size_t write_zero(int decimals, char* out) {
    constexpr char zero_text[] = "0.00000000000000000";
    static_assert(sizeof zero_text == max_decimals + 3, "a zero's text for every decimals");
    const std::size_t length = decimals > 0 ? static_cast<std::size_t>(decimals) + 2 : 1;
    std::memcpy(out, zero_text, length);
    return length;
}

}  // namespace

std::optional<std::size_t> render_in_integers(double value, int decimals, char* out) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    if ((bits << 1) == 0) {
        return write_zero(decimals, out);
    }
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) {
        return std::nullopt;  // subnormals
    }
    // |value| = m * 2^e with a 53-bit m.
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;
    const std::optional<decimal_significand> digits = round_to_16_digits(m, e, decimals);
    if (!digits) {
        return std::nullopt;
    }
    // Cut off the digits after the last decimal, rounding half up on the
    // first digit cut off. Digits that rounded up to 10^16 need no new
    // exponent: their cut gives the same units.
    const int cut = significant_digits - 1 - digits->exponent - decimals;
    std::uint64_t units = digits->significand;  // the printed value in units of 10^-decimals
    if (cut > 17) {
        units = 0;
    } else if (cut > 0) {
        units = (units + 5 * pow10[cut - 1]) / pow10[cut];
    }
    return write_signed_units(bits, units, decimals, out);
}

}  // namespace numeric::detail
