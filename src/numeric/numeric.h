// Exact numbers for korvelan: the 80-bit extended format in software, the
// conversions of the dialogue's answers and the fixed-point rendering of the
// scene file's numbers. Nothing here depends on the FPU state, the locale,
// the compiler's own extended type or a compiler flag, so every platform produces
// the same bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace numeric {

// A value in the 80-bit extended format, laid out as the x87 stores it:
// a 64-bit significand with an explicit integer bit, and 16 bits holding the
// sign (bit 15) and the exponent biased by 16383 (bits 0..14).
//   normal:    exponent 1..32766, significand bit 63 set
//   subnormal: exponent 0, bit 63 clear, significand != 0
//   zero:      exponent 0, significand 0 (sign kept)
//   infinity:  exponent 32767, significand 0x8000000000000000
//   NaN:       exponent 32767, any other significand with bit 63 set
// Results of the operations below are always in one of these canonical forms.
struct ext80 {
    std::uint64_t significand = 0;
    std::uint16_t sign_exponent = 0;
};

inline bool operator==(ext80 a, ext80 b) {
    return a.significand == b.significand && a.sign_exponent == b.sign_exponent;
}
inline bool operator!=(ext80 a, ext80 b) {
    return !(a == b);
}

// Exact conversions into the extended format (every double and every 32-bit
// integer is representable). from_double keeps the sign of zero; a NaN stays
// a NaN with its payload shifted into place.
ext80 from_double(double value);
ext80 from_int(std::int32_t value);

// The four operations, each rounded once to nearest, ties to even, at 64
// significand bits, over the full extended exponent range: results below
// 2^-16382 are rounded as extended subnormals, results above the largest
// extended value become infinity. IEEE rules for zeros, infinities and NaN
// (x - x is +0, inf - inf and 0 * inf and 0 / 0 give a NaN, x / 0 gives a
// signed infinity). NaN results carry no promised payload.
//   to_double(divide(from_double(20.0), from_int(49))) == 0.40816326530612246
ext80 add(ext80 a, ext80 b);
ext80 subtract(ext80 a, ext80 b);
ext80 multiply(ext80 a, ext80 b);
ext80 divide(ext80 a, ext80 b);

// Rounds to double to nearest, ties to even: values below the double normal
// range become subnormals or zero, values beyond the largest double become
// infinity. This is the rounding of storing an extended value in a double.
double to_double(ext80 value);

// The sum of two doubles evaluated in the extended format and stored as a
// double: to_double(add(from_double(a), from_double(b))), rounded twice, at
// 64 and then at 53 significand bits, for every pair of operands. Pairs of
// normal doubles of one sign within 2^63 of each other take a short path in
// integers; everything else the general one.
//   add_doubles(1.0, 0x1.0000000001p-53) == 1.0  (a single rounding gives 1 + 2^-52)
double add_doubles(double a, double b);

enum class conversion_status {
    ok,            // `value` holds the converted number (0.0 when no number was found)
    out_of_range,  // the number's magnitude rounds beyond the largest double
};

struct decimal_result {
    conversion_status status = conversion_status::ok;
    double value = 0.0;  // the answer as stored; +0.0 for a negative zero or an underflow
    ext80 extended;      // the exact decimal value rounded to the extended format
};

// The decimal floating-point conversion of the length and twist answers.
// Skips leading blanks, tabs, CR and LF; then an optional sign, digits with at
// most one point (".5" and "5." are numbers), and an optional exponent (E, e,
// D or d, optional sign, digits) that counts only when a digit follows it.
// Only the first 25 significant digits are read: with 25, the number is
// rounded half up to 24 digits on the 25th digit alone; later integer digits
// still move the point. Text that does not start with a number gives 0.0.
// The exact decimal value is rounded to the extended format, then to double.
//   "1d1" -> 10.0   "abc" -> 0.0   "1e+" -> 1.0   "-0" -> 0.0
//   "1e-400" -> 0.0   "1e400" -> out_of_range
decimal_result parse_decimal(std::string_view text);

struct int16_result {
    std::int32_t value = 0;      // the number read, reduced into -32768..32767
    bool negative = false;       // a minus sign stands before the digits
    bool stopped_early = false;  // text other than blanks and tabs follows the number
    bool wrapped = false;        // the number typed lies outside -32768..32767
};

// The 16-bit integer conversion of the pieces answer: skips blanks and tabs,
// an optional sign, then decimal digits of any length up to the first other
// character. The signed value is reduced modulo 2^16 into -32768..32767.
// Like std::from_chars it tells where it stopped, and whether the reduction
// changed the number typed, so a message can say why the count differs from
// the answer.
//   "5.5" -> 5, stopped early   "-5" -> -5   " 7 " -> 7   "x" -> 0, stopped early
//   "65536" -> 0, wrapped   "32768" -> -32768, wrapped   "-32768" -> -32768
int16_result parse_int16(std::string_view text);

// Longest text render_fixed writes for decimals <= max_decimals: a sign, the
// 309 integer digits of the largest double, the point and the decimals.
constexpr int max_decimals = 17;
constexpr std::size_t max_rendered_length = 1 + 309 + 1 + max_decimals;

// The "%.2lf"/"%.3lf" rendering of the scene file: the value is first rounded
// to 16 significant digits, then cut after `decimals` places and rounded half
// up with carry. A minus sign stands for every negative non-zero value, even
// when all printed digits are 0; zero of either sign prints unsigned. Never an
// exponent form. Locale-independent.
//   (0.625, 2) -> "0.63"   (0.0625, 3) -> "0.063"   (1.0005, 3) -> "1.001"
//   (0.9996, 3) -> "1.000" (-0.0004, 3) -> "-0.000" (-0.0, 3) -> "0.000"
// Precondition: `value` is finite and 0 <= decimals <= max_decimals.
// Writes at most max_rendered_length characters (no terminator) to `out` and
// returns how many.
std::size_t render_fixed(double value, int decimals, char* out);
std::string render_fixed(double value, int decimals);

}  // namespace numeric
