// Fixed-point rendering of the scene file's numbers: 16 significant digits
// rounded to nearest, then cut after the requested decimals and rounded half
// up on the first digit cut off. Three paths, tried in this order:
// - the direct cut (render_with_direct_cut): for two or three decimals, the
//   printed value straight from the binary value, when its fraction lies far
//   enough from a half; nearly every number of a scene file;
// - the 16 digits in integers (render_from_sixteen_digits): exact for
//   normal values from 10^-12 up to where the 16th digit reaches the last
//   decimal, and zeros;
// - std::to_chars (render_fixed_with_to_chars), correctly rounded (exact
//   halves to even) and independent of the locale, for every finite value.
// The first two together are render_fixed_in_integers and write their
// digits with write_units.
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>

#include "numeric/ext80_internal.h"
#include "numeric/numeric.h"
#include "numeric/render_internal.h"

namespace numeric {

namespace {

constexpr int significant_digits = 16;

// The value's magnitude as 16 decimal digits d[0..15] and the power of ten
// of d[0]: |value| ~ d0.d1...d15 * 10^exponent.
struct digits16 {
    char d[significant_digits];
    int exponent;
};

digits16 to_digits(double magnitude) {
    // "d.ddddddddddddddde+XXX" at most: 1 + 1 + 15 + 2 + 3 characters.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, magnitude,
                                      std::chars_format::scientific, significant_digits - 1);
    assert(result.ec == std::errc());
    digits16 out{};
    out.d[0] = text[0];
    for (int i = 1; i < significant_digits; ++i) {
        out.d[i] = text[i + 1];  // skip the point
    }
    const char* p = text + significant_digits + 2;  // after the 'e'
    const bool negative = *p == '-';
    int exponent = 0;
    for (++p; p < result.ptr; ++p) {
        exponent = exponent * 10 + (*p - '0');
    }
    out.exponent = negative ? -exponent : exponent;
    return out;
}

constexpr std::uint64_t pow10[] = {1ull,
                                   10ull,
                                   100ull,
                                   1000ull,
                                   10000ull,
                                   100000ull,
                                   1000000ull,
                                   10000000ull,
                                   100000000ull,
                                   1000000000ull,
                                   10000000000ull,
                                   100000000000ull,
                                   1000000000000ull,
                                   10000000000000ull,
                                   100000000000000ull,
                                   1000000000000000ull,
                                   10000000000000000ull,
                                   100000000000000000ull};
constexpr std::uint64_t smallest_digits16 = pow10[15];
constexpr std::uint64_t beyond_digits16 = pow10[16];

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

// "00", "01", ... "99".
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// floor(log10(2^e2)) for |e2| < 1000: 78913 / 2^18 is log10(2) to 7 digits.
int floor_log10_pow2(int e2) {
    return e2 >= 0 ? (e2 * 78913) >> 18 : -((-e2 * 78913 + (1 << 18) - 1) >> 18);
}

// The integer part of m * 2^e * 10^k, rounded to nearest with ties to even,
// for m < 2^53, 0 <= k <= largest_pow5 and a result below 2^64. `floor_part`
// receives the part before rounding.
std::uint64_t scaled_round(std::uint64_t m, int e, int k, std::uint64_t& floor_part) {
    // m * 10^k * 2^e = (m * 5^k) * 2^(e + k)
    std::uint64_t hi;
    std::uint64_t lo;
    detail::multiply_64(m, pow5_table[k], hi, lo);
    const int shift = e + k;
    if (shift >= 0) {
        // The product is then the whole result, below 2^64, so hi is 0.
        floor_part = lo << shift;
        return floor_part;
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
    floor_part = q;
    return q + ((half && (below_half_nonzero || (q & 1) != 0)) ? 1 : 0);
}

// The 16 significant digits of |value| = m * 2^e as an integer in
// [10^15, 10^16] (10^16 where 9.999...95 rounded up), rounded to nearest
// with ties to even, and the power of ten of the first digit. False when
// the magnitude is outside what the integer arithmetic takes or its 16th
// digit would lie before the last decimal.
bool sixteen_digits(std::uint64_t m, int e, int decimals, std::uint64_t& digits, int& exponent) {
    // 10^exponent <= |value| < 10^(exponent + 1) for exponent one of
    // estimate, estimate + 1.
    const int estimate = floor_log10_pow2(e + 52);
    if (estimate < 15 - largest_pow5 || estimate > 15 - decimals) {
        return false;
    }
    exponent = estimate;
    std::uint64_t floor_part;
    digits = scaled_round(m, e, 15 - exponent, floor_part);
    if (floor_part >= beyond_digits16) {
        ++exponent;
        if (exponent > 15 - decimals) {
            return false;
        }
        digits = scaled_round(m, e, 15 - exponent, floor_part);
    }
    return floor_part >= smallest_digits16;  // always, unless the estimate were off
}

// Writes `value` < 10^count as `count` decimal digits ending at `end`,
// two at a time from the end.
//   (234, 3) -> "234"   (7, 3) -> "007"
[[gnu::always_inline]] inline void write_digits(char* end, std::uint64_t value, int count) {
    for (; count >= 2; count -= 2) {
        end -= 2;
        std::memcpy(end, digit_pairs + 2 * (value % 100), 2);
        value /= 100;
    }
    if (count == 1) {
        end[-1] = static_cast<char>('0' + value);
    }
}

// Writes units / 10^decimals with exactly `decimals` decimals and at least
// one integer digit; returns the end of the text. Inlined where the
// decimals are known, so that they become divisions by constants.
//   (7347, 3) -> "7.347"   (5, 2) -> "0.05"   (12, 0) -> "12"
[[gnu::always_inline]] inline char* write_units(std::uint64_t units, int decimals, char* p) {
    const std::uint64_t whole = units / pow10[decimals];
    const std::uint64_t fraction = units - whole * pow10[decimals];
    // Up to three integer digits, the usual case of a scene file, with the
    // count known to the compiler.
    char* point;
    if (whole < 10) {
        point = p + 1;
        write_digits(point, whole, 1);
    } else if (whole < 100) {
        point = p + 2;
        write_digits(point, whole, 2);
    } else if (whole < 1000) {
        point = p + 3;
        write_digits(point, whole, 3);
    } else {
        int whole_digits = 4;
        while (whole_digits < 17 && whole >= pow10[whole_digits]) {
            ++whole_digits;
        }
        point = p + whole_digits;
        write_digits(point, whole, whole_digits);
    }
    if (decimals == 0) {
        return point;
    }
    *point = '.';
    char* const end = point + 1 + decimals;
    write_digits(end, fraction, decimals);
    return end;
}

// The direct cut: the printed value in units of 10^-decimals straight from
// the binary value, for decimals <= 3 and |value| = m * 2^e with
// -63 <= e <= -1. Let
// v = |value| * 10^decimals = M * 2^e, M = m * 10^decimals < 2^53 * 2^10,
// and D the 16-digit rounding of |value| times 10^decimals. The rule prints
// floor(D + 1/2): the cut with half up, or D itself when the 16th digit lies
// at or before the last decimal. Whichever way the 16-digit rounding goes,
// D lies within one unit of the 16th digit of v: with 10^p <= |value| and
// |value| < 2^(e + 53),
//   |D - v| < 10^(p - 15 + decimals) < 2^(e + 53) * 10^(decimals - 15),
// which is less than 2^53 * 10^(decimals - 15) in units of 2^e (9007.2 for
// three decimals). When v's fraction lies at least that far from 1/2, no
// half k + 1/2 lies between D and v, so floor(D + 1/2) = floor(v + 1/2),
// which the integer part and the fraction of v give directly. Returns
// false for values nearer a half, and for other exponents.
constexpr std::uint64_t half_margin[] = {
    (std::uint64_t{1} << 53) / pow10[15] + 1, (std::uint64_t{1} << 53) / pow10[14] + 1,
    (std::uint64_t{1} << 53) / pow10[13] + 1, (std::uint64_t{1} << 53) / pow10[12] + 1};

template <int decimals>
bool units_by_direct_cut(std::uint64_t m, int e, std::uint64_t& units) {
    static_assert(decimals >= 0 && decimals <= 3, "the margin covers 0 to 3 decimals");
    if (e > -1 || e < -63) {
        return false;
    }
    const std::uint64_t scaled = m * pow10[decimals];
    const int fraction_bits = -e;
    const std::uint64_t fraction = scaled & ((std::uint64_t{1} << fraction_bits) - 1);
    const std::uint64_t half = std::uint64_t{1} << (fraction_bits - 1);
    const std::uint64_t from_half = fraction >= half ? fraction - half : half - fraction;
    if (from_half < half_margin[decimals]) {
        return false;
    }
    units = (scaled >> fraction_bits) + (fraction > half ? 1 : 0);
    return true;
}

// The integer path for values the direct cut does not take: zeros, and the
// 16 digits computed exactly in integers, then cut. `bits` are the value's
// IEEE bits. Returns 0 for subnormals and for magnitudes outside what the
// integer arithmetic takes. Kept out of line so that the direct cut, which
// nearly every number of a scene file takes, needs few registers.
[[gnu::noinline]] std::size_t render_from_sixteen_digits(std::uint64_t bits, int decimals,
                                                         char* out) {
    if ((bits << 1) == 0) {
        // Zero of either sign prints unsigned: "0.000" for three decimals.
        constexpr char zero_text[] = "0.00000000000000000";
        static_assert(sizeof zero_text == max_decimals + 3, "a zero's text for every decimals");
        const std::size_t length = decimals > 0 ? static_cast<std::size_t>(decimals) + 2 : 1;
        std::memcpy(out, zero_text, length);
        return length;
    }
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    if (biased == 0) {
        return 0;  // subnormals take the general path
    }
    // |value| = m * 2^e with a 53-bit m.
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = biased - 1075;
    std::uint64_t digits;
    int exponent;
    if (!sixteen_digits(m, e, decimals, digits, exponent)) {
        return 0;
    }
    // Cut off the digits after the last decimal, rounding half up on the
    // first digit cut off. Digits that rounded up to 10^16 need no new
    // exponent: their cut gives the same units.
    const int cut = 15 - exponent - decimals;
    std::uint64_t units = digits;  // the printed value in units of 10^-decimals
    if (cut > 17) {
        units = 0;
    } else if (cut > 0) {
        units = (digits + 5 * pow10[cut - 1]) / pow10[cut];
    }
    char* p = out;
    if ((bits >> 63) != 0) {
        *p++ = '-';  // also when every printed digit is 0
    }
    return static_cast<std::size_t>(write_units(units, decimals, p) - out);
}

// The integer rendering with the decimals known to the compiler, so that the
// direct cut and the writing of the digits form one straight path: the
// three decimals of every number of a piece block, and the two of the piece
// shape's scale.
template <int decimals>
inline std::size_t render_with_direct_cut(std::uint64_t bits, char* out) {
    // |value| = m * 2^e with a 53-bit m for normal values; zeros and
    // subnormals have e = -1075, which the direct cut does not take.
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int e = static_cast<int>((bits >> 52) & 0x7FF) - 1075;
    std::uint64_t units;  // the printed value in units of 10^-decimals
    if (!units_by_direct_cut<decimals>(m, e, units)) {
        return render_from_sixteen_digits(bits, decimals, out);
    }
    char* p = out;
    if ((bits >> 63) != 0) {
        *p++ = '-';  // also when every printed digit is 0
    }
    return static_cast<std::size_t>(write_units(units, decimals, p) - out);
}

}  // namespace

namespace detail {

std::size_t render_fixed_in_integers(double value, int decimals, char* out) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // The direct cut serves the decimals of a scene file; any other number
    // of decimals takes the 16 digits.
    if (decimals == 3) {
        return render_with_direct_cut<3>(bits, out);
    }
    return decimals == 2 ? render_with_direct_cut<2>(bits, out)
                         : render_from_sixteen_digits(bits, decimals, out);
}

std::size_t render_fixed_with_to_chars(double value, int decimals, char* out) {
    const digits16 digits = to_digits(std::fabs(value));
    const int exponent = value == 0.0 ? 0 : digits.exponent;

    // Places from 10^top down to 10^-decimals; digit index of place p is
    // exponent - p, and only indexes 0..15 hold digits.
    const int top = exponent > 0 ? exponent : 0;
    const int kept = exponent + decimals + 1;  // index of the first digit cut off
    const bool round_up =
        value != 0.0 && kept >= 0 && kept < significant_digits && digits.d[kept] >= '5';

    char* p = out;
    if (value < 0.0) {
        *p++ = '-';
    }
    // One spare leading place takes a carry out of the first digit.
    char* const first = p;
    *p++ = '0';
    for (int place = top; place >= -decimals; --place) {
        const int index = exponent - place;
        *p++ = (value != 0.0 && index >= 0 && index < significant_digits) ? digits.d[index] : '0';
    }
    char* const end = p;
    if (round_up) {
        char* q = end - 1;
        while (*q == '9') {
            *q-- = '0';
        }
        ++*q;
    }
    std::size_t length = static_cast<std::size_t>(end - out);
    if (*first == '0') {
        // No carry reached the spare place: drop it.
        for (char* q = first; q + 1 < end; ++q) {
            *q = q[1];
        }
        --length;
    }
    // Insert the point before the last `decimals` digits.
    if (decimals > 0) {
        char* const point = out + length - decimals;
        for (char* q = out + length; q > point; --q) {
            *q = q[-1];
        }
        *point = '.';
        ++length;
    }
    return length;
}

}  // namespace detail

std::size_t render_fixed(double value, int decimals, char* out) {
    assert(std::isfinite(value));
    assert(decimals >= 0 && decimals <= max_decimals);
    const std::size_t length = detail::render_fixed_in_integers(value, decimals, out);
    return length != 0 ? length : detail::render_fixed_with_to_chars(value, decimals, out);
}

std::string render_fixed(double value, int decimals) {
    char buffer[max_rendered_length];
    return std::string(buffer, render_fixed(value, decimals, buffer));
}

}  // namespace numeric
