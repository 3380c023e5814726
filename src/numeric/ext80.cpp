// The 80-bit extended format in software: exact conversions in, the four
// operations rounded once at 64 significand bits, and the rounding to double.
// Intermediate results are kept as 128-bit significands (hi:lo) so that every
// operation is exact before its single rounding in round_pack.
#include <cstring>
#include <utility>

#include "numeric/ext80_internal.h"
#include "numeric/numeric.h"

namespace numeric {

using detail::ext_bias;
using detail::ext_max_exponent;
using detail::ext_min_exponent;
using detail::signed_zero;
using detail::top_bit;

namespace detail {

int leading_zeros(std::uint64_t x) {
    if (x == 0) {
        return 64;
    }
    int n = 0;
    for (int step = 32; step > 0; step /= 2) {
        if ((x >> (64 - step)) == 0) {
            n += step;
            x <<= step;
        }
    }
    return n;
}

ext80 infinity(bool negative) {
    return ext80{top_bit, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | 0x7FFF)};
}

// Full 64 x 64 -> 128-bit product.
void multiply_64(std::uint64_t a, std::uint64_t b, std::uint64_t& hi, std::uint64_t& lo) {
    const std::uint64_t a_lo = a & 0xFFFFFFFFu;
    const std::uint64_t a_hi = a >> 32;
    const std::uint64_t b_lo = b & 0xFFFFFFFFu;
    const std::uint64_t b_hi = b >> 32;
    const std::uint64_t p0 = a_lo * b_lo;
    const std::uint64_t p1 = a_lo * b_hi;
    const std::uint64_t p2 = a_hi * b_lo;
    const std::uint64_t p3 = a_hi * b_hi;
    const std::uint64_t middle = (p0 >> 32) + (p1 & 0xFFFFFFFFu) + (p2 & 0xFFFFFFFFu);
    lo = (middle << 32) | (p0 & 0xFFFFFFFFu);
    hi = p3 + (p1 >> 32) + (p2 >> 32) + (middle >> 32);
}

ext80 round_pack(bool negative, std::int64_t exponent, std::uint64_t hi, std::uint64_t lo) {
    const std::uint16_t sign = negative ? 0x8000 : 0;
    bool subnormal = false;
    if (exponent < ext_min_exponent) {
        // Below the normal range the significand keeps fewer bits.
        shift_right_jam(hi, lo, ext_min_exponent - exponent);
        exponent = ext_min_exponent;
        subnormal = true;
    }
    if (round_to_64_bits(hi, lo)) {
        ++exponent;  // 1.111...1 rounded up to 10.000...0
    }
    if (exponent > ext_max_exponent) {
        return infinity(negative);
    }
    if (subnormal) {
        // A subnormal that rounded up to 2^-16382 is the smallest normal.
        const std::uint16_t biased = (hi & top_bit) != 0 ? 1 : 0;
        return ext80{hi, static_cast<std::uint16_t>(sign | biased)};
    }
    return ext80{hi, static_cast<std::uint16_t>(sign | (exponent + ext_bias))};
}

}  // namespace detail

namespace {

enum class kind { zero, finite, infinite, nan };

// An extended value taken apart: for finite values, value =
// significand * 2^(exponent - 63) with bit 63 of the significand set
// (subnormals are normalized here, so exponent may lie below -16382).
struct unpacked {
    kind k = kind::zero;
    bool negative = false;
    std::int64_t exponent = 0;
    std::uint64_t significand = 0;
};

unpacked unpack(ext80 x) {
    unpacked u;
    u.negative = (x.sign_exponent & 0x8000) != 0;
    const int biased = x.sign_exponent & 0x7FFF;
    if (biased == 0x7FFF) {
        u.k = (x.significand << 1) == 0 ? kind::infinite : kind::nan;
        return u;
    }
    if (x.significand == 0) {
        u.k = kind::zero;
        return u;
    }
    u.k = kind::finite;
    // Biased exponent 0 has the same scale as 1 (no implicit bit).
    u.exponent = (biased == 0 ? 1 : biased) - ext_bias;
    if ((x.significand & top_bit) != 0) {
        u.significand = x.significand;  // normal: nothing to shift
        return u;
    }
    const int shift = detail::leading_zeros(x.significand);
    u.significand = x.significand << shift;
    u.exponent -= shift;
    return u;
}

// The default quiet NaN of the x87 ("real indefinite").
ext80 default_nan() {
    return ext80{0xC000000000000000ull, 0xFFFF};
}

ext80 nan_of(ext80 x) {
    x.significand |= 0xC000000000000000ull;  // quiet, with the integer bit set
    return x;
}

bool is_nan(ext80 x) {
    return (x.sign_exponent & 0x7FFF) == 0x7FFF && (x.significand << 1) != 0;
}

// Adds the magnitudes of two finite nonzero values of the given signs, with
// |a| >= |b|; `negative` is the sign of the result.
ext80 add_finite(const unpacked& a, const unpacked& b, bool subtract_magnitudes, bool negative) {
    std::uint64_t a_hi = a.significand;
    std::uint64_t a_lo = 0;
    std::uint64_t b_hi = b.significand;
    std::uint64_t b_lo = 0;
    // Alignment; a's 64 low bits are zero, so a jammed bit of b keeps the
    // difference's low bits nonzero and the single rounding exact.
    detail::shift_right_jam(b_hi, b_lo, a.exponent - b.exponent);
    std::int64_t exponent = a.exponent;
    std::uint64_t hi;
    std::uint64_t lo;
    if (!subtract_magnitudes) {
        lo = a_lo + b_lo;
        const std::uint64_t carry_lo = lo < a_lo ? 1 : 0;
        const std::uint64_t partial = a_hi + b_hi;
        hi = partial + carry_lo;
        const bool carry = partial < a_hi || hi < partial;
        if (carry) {
            detail::shift_in_carry(hi, lo);  // the sum reached 2^64 in hi
            ++exponent;
        }
    } else {
        const std::uint64_t borrow = a_lo < b_lo ? 1 : 0;
        lo = a_lo - b_lo;
        hi = a_hi - b_hi - borrow;
        if (hi == 0 && lo == 0) {
            return signed_zero(false);  // x - x is +0 when rounding to nearest
        }
        const int shift = hi != 0 ? detail::leading_zeros(hi) : 64 + detail::leading_zeros(lo);
        if (shift >= 64) {
            hi = lo << (shift - 64);
            lo = 0;
        } else if (shift > 0) {
            hi = (hi << shift) | (lo >> (64 - shift));
            lo <<= shift;
        }
        exponent -= shift;
    }
    return detail::round_pack(negative, exponent, hi, lo);
}

// Moves hi:lo one place left when its top bit is clear, as a product of two
// significands or a quotient below 1 needs.
void normalize_once(std::uint64_t& hi, std::uint64_t& lo, std::int64_t& exponent) {
    if ((hi & top_bit) == 0) {
        hi = (hi << 1) | (lo >> 63);
        lo <<= 1;
        --exponent;
    }
}

}  // namespace

ext80 from_double(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint16_t sign = negative ? 0x8000 : 0;
    if (biased == 0x7FF) {
        if (mantissa == 0) {
            return detail::infinity(negative);
        }
        return ext80{0xC000000000000000ull | (mantissa << 11),
                     static_cast<std::uint16_t>(sign | 0x7FFF)};
    }
    if (biased == 0) {
        if (mantissa == 0) {
            return signed_zero(negative);
        }
        // A double subnormal is a normal number in the extended format.
        const int shift = detail::leading_zeros(mantissa);
        const int exponent = -1074 + 63 - shift;
        return ext80{mantissa << shift, static_cast<std::uint16_t>(sign | (exponent + ext_bias))};
    }
    const std::uint64_t significand = ((mantissa | (std::uint64_t{1} << 52)) << 11);
    return ext80{significand, static_cast<std::uint16_t>(sign | (biased - 1023 + ext_bias))};
}

ext80 from_int(std::int32_t value) {
    if (value == 0) {
        return signed_zero(false);
    }
    const bool negative = value < 0;
    const std::uint64_t magnitude =
        negative ? std::uint64_t{0} - static_cast<std::uint64_t>(static_cast<std::int64_t>(value))
                 : static_cast<std::uint64_t>(value);
    const int shift = detail::leading_zeros(magnitude);
    return ext80{magnitude << shift,
                 static_cast<std::uint16_t>((negative ? 0x8000 : 0) | (63 - shift + ext_bias))};
}

ext80 add(ext80 a, ext80 b) {
    const unpacked x = unpack(a);
    const unpacked y = unpack(b);
    if (x.k == kind::nan || y.k == kind::nan) {
        return nan_of(x.k == kind::nan ? a : b);
    }
    if (x.k == kind::infinite || y.k == kind::infinite) {
        if (x.k == kind::infinite && y.k == kind::infinite && x.negative != y.negative) {
            return default_nan();
        }
        return x.k == kind::infinite ? detail::infinity(x.negative) : detail::infinity(y.negative);
    }
    if (x.k == kind::zero && y.k == kind::zero) {
        return signed_zero(x.negative && y.negative);
    }
    if (x.k == kind::zero) {
        return b;
    }
    if (y.k == kind::zero) {
        return a;
    }
    const bool x_larger =
        x.exponent > y.exponent || (x.exponent == y.exponent && x.significand >= y.significand);
    const unpacked& larger = x_larger ? x : y;
    const unpacked& smaller = x_larger ? y : x;
    return add_finite(larger, smaller, x.negative != y.negative, larger.negative);
}

ext80 subtract(ext80 a, ext80 b) {
    if (is_nan(b)) {
        return add(a, b);
    }
    b.sign_exponent ^= 0x8000;
    return add(a, b);
}

ext80 multiply(ext80 a, ext80 b) {
    const unpacked x = unpack(a);
    const unpacked y = unpack(b);
    if (x.k == kind::nan || y.k == kind::nan) {
        return nan_of(x.k == kind::nan ? a : b);
    }
    const bool negative = x.negative != y.negative;
    if (x.k == kind::infinite || y.k == kind::infinite) {
        if (x.k == kind::zero || y.k == kind::zero) {
            return default_nan();
        }
        return detail::infinity(negative);
    }
    if (x.k == kind::zero || y.k == kind::zero) {
        return signed_zero(negative);
    }
    std::uint64_t hi;
    std::uint64_t lo;
    detail::multiply_64(x.significand, y.significand, hi, lo);
    std::int64_t exponent = x.exponent + y.exponent + 1;
    normalize_once(hi, lo, exponent);  // a product in [2^126, 2^127)
    return detail::round_pack(negative, exponent, hi, lo);
}

ext80 divide(ext80 a, ext80 b) {
    const unpacked x = unpack(a);
    const unpacked y = unpack(b);
    if (x.k == kind::nan || y.k == kind::nan) {
        return nan_of(x.k == kind::nan ? a : b);
    }
    const bool negative = x.negative != y.negative;
    if (x.k == kind::infinite) {
        return y.k == kind::infinite ? default_nan() : detail::infinity(negative);
    }
    if (y.k == kind::infinite) {
        return signed_zero(negative);
    }
    if (y.k == kind::zero) {
        return x.k == kind::zero ? default_nan() : detail::infinity(negative);
    }
    if (x.k == kind::zero) {
        return signed_zero(negative);
    }
    // Restoring division: 128 quotient bits of x.significand / y.significand,
    // the first one worth 2^0. The remainder stays below the divisor; a bit
    // shifted out of it means it is certainly above the divisor.
    std::uint64_t remainder = x.significand;
    const std::uint64_t divisor = y.significand;
    std::uint64_t hi = 0;
    std::uint64_t lo = 0;
    for (int i = 0; i < 128; ++i) {
        const bool overflow = i > 0 && (remainder & top_bit) != 0;
        if (i > 0) {
            remainder <<= 1;
        }
        const bool bit = overflow || remainder >= divisor;
        if (bit) {
            remainder -= divisor;
        }
        hi = (hi << 1) | (lo >> 63);
        lo = (lo << 1) | (bit ? 1 : 0);
    }
    std::int64_t exponent = x.exponent - y.exponent;
    normalize_once(hi, lo, exponent);  // a quotient below 1
    lo |= remainder != 0 ? 1 : 0;
    return detail::round_pack(negative, exponent, hi, lo);
}

double to_double(ext80 value) {
    const unpacked u = unpack(value);
    std::uint64_t bits = u.negative ? std::uint64_t{1} << 63 : 0;
    switch (u.k) {
        case kind::zero:
            break;
        case kind::infinite:
            bits |= std::uint64_t{0x7FF} << 52;
            break;
        case kind::nan:
            bits |= (std::uint64_t{0x7FF} << 52) | (std::uint64_t{1} << 51) |
                    ((value.significand >> 11) & ((std::uint64_t{1} << 52) - 1));
            break;
        case kind::finite: {
            std::int64_t exponent = u.exponent;
            if (exponent > 1023) {
                bits |= std::uint64_t{0x7FF} << 52;
                break;
            }
            // Keep 53 bits in the normal range, fewer below it.
            const std::int64_t shift = exponent >= -1022 ? 11 : 11 + (-1022 - exponent);
            if (shift > 64) {
                break;  // below half of the smallest subnormal: zero
            }
            std::uint64_t kept = detail::round_shift_right(u.significand, static_cast<int>(shift));
            if (exponent >= -1022) {
                if (kept == (std::uint64_t{1} << 53)) {
                    kept >>= 1;
                    ++exponent;
                }
                if (exponent > 1023) {
                    bits |= std::uint64_t{0x7FF} << 52;
                    break;
                }
                bits |= (static_cast<std::uint64_t>(exponent + 1023) << 52) |
                        (kept & ((std::uint64_t{1} << 52) - 1));
            } else {
                // A subnormal; a carry into bit 52 yields the smallest normal.
                bits |= kept;
            }
            break;
        }
    }
    double result;
    std::memcpy(&result, &bits, sizeof result);
    return result;
}

namespace {

// The short path of add_doubles. Operands: biased double exponents 1..2044
// (normal, and far enough below the top that no sum can overflow), one sign,
// the larger exponent at most 63 above the smaller. Proof that the result is
// the general path's, step by step:
// - from_double puts a 53-bit significand m into bits 63..11 of the extended
//   significand, which is what `m << 11` gives here.
// - add aligns the smaller operand by the exponent distance d <= 63 into a
//   128-bit hi:lo: its 64 significand bits move into hi and lo and none is
//   lost, so hi:lo holds the exact sum; a carry out of hi moves everything
//   one place right, jamming the bit that falls out into lo's lowest bit.
//   round_pack then rounds to nearest even on lo (no subnormal case: the sum
//   is at least the larger operand, far above 2^-16382). The steps below
//   are add_finite's and round_pack's, restricted to this case, with the
//   same helpers for the carry and the rounding.
// - to_double keeps the top 53 of the 64 bits and rounds on the 11 below,
//   to nearest even; a carry to 2^53 moves the exponent up. The exponent
//   stays within 1..2046 because both operands are below 2^1022, so the sum
//   is below 2^1023 and its rounding at most 2^1023.
// Returns false, computing nothing, for any other pair of operands.
bool add_like_signed_doubles(std::uint64_t a_bits, std::uint64_t b_bits, double& sum) {
    constexpr std::uint64_t fraction_mask = (std::uint64_t{1} << 52) - 1;
    constexpr std::uint64_t hidden_bit = std::uint64_t{1} << 52;
    if (((a_bits ^ b_bits) >> 63) != 0) {
        return false;
    }
    int a_exponent = static_cast<int>((a_bits >> 52) & 0x7FF);
    int b_exponent = static_cast<int>((b_bits >> 52) & 0x7FF);
    if (a_exponent < b_exponent) {
        std::swap(a_bits, b_bits);
        std::swap(a_exponent, b_exponent);
    }
    const int distance = a_exponent - b_exponent;
    if (b_exponent == 0 || a_exponent > 2044 || distance > 63) {
        return false;
    }
    // Extended significands, bit 63 set, and b's aligned under a's.
    std::uint64_t hi = ((a_bits & fraction_mask) | hidden_bit) << 11;
    const std::uint64_t b_significand = ((b_bits & fraction_mask) | hidden_bit) << 11;
    const std::uint64_t b_hi = b_significand >> distance;
    std::uint64_t lo = distance == 0 ? 0 : b_significand << (64 - distance);
    int exponent = a_exponent;
    hi += b_hi;
    if (hi < b_hi) {
        detail::shift_in_carry(hi, lo);
        ++exponent;
    }
    if (detail::round_to_64_bits(hi, lo)) {
        ++exponent;
    }
    std::uint64_t kept = detail::round_shift_right(hi, 11);  // 53 bits
    if (kept == (hidden_bit << 1)) {
        kept >>= 1;
        ++exponent;
    }
    const std::uint64_t bits =
        (a_bits & top_bit) | (static_cast<std::uint64_t>(exponent) << 52) | (kept & fraction_mask);
    std::memcpy(&sum, &bits, sizeof sum);
    return true;
}

}  // namespace

double add_doubles(double a, double b) {
    std::uint64_t a_bits;
    std::uint64_t b_bits;
    std::memcpy(&a_bits, &a, sizeof a_bits);
    std::memcpy(&b_bits, &b, sizeof b_bits);
    double sum;
    if (add_like_signed_doubles(a_bits, b_bits, sum)) {
        return sum;
    }
    return to_double(add(from_double(a), from_double(b)));
}

}  // namespace numeric
