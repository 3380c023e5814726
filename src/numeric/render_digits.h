// Powers of ten and the digit writer shared by the two speed paths of
// render_fixed: both end with the printed value as an integer count of
// units of the last decimal, which write_units turns into text. Not part of
// the module's interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace numeric::detail {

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

// "00", "01", ... "99".
constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

// Writes the sign, when `bits` (a double's IEEE bits) are those of a
// negative value, then the units; returns the length from `out`. The sign
// stands also when every printed digit is 0.
[[gnu::always_inline]] inline std::size_t write_signed_units(std::uint64_t bits,
                                                             std::uint64_t units, int decimals,
                                                             char* out) {
    char* p = out;
    if ((bits >> 63) != 0) {
        *p++ = '-';
    }
    return static_cast<std::size_t>(write_units(units, decimals, p) - out);
}

}  // namespace numeric::detail
