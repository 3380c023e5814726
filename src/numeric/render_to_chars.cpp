// The exact path of render_fixed, right for every finite value: the 16
// significant digits from std::to_chars (correctly rounded, exact halves to
// even, independent of the locale), then the cut after the last decimal and
// the carry of its half-up rounding, digit by digit.
#include <cassert>
#include <charconv>
#include <cmath>

#include "numeric/render_engines.h"

namespace numeric::detail {

namespace {

// A magnitude's 16 significant digits as characters and the power of ten of
// the first: magnitude ~ digit[0].digit[1]...digit[15] * 10^exponent.
struct scientific_digits {
    char digit[significant_digits];
    int exponent;
};

scientific_digits scientific_digits_of(double magnitude) {
    // "d.ddddddddddddddde+XXX" at most: 1 + 1 + 15 + 2 + 3 characters.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, magnitude,
                                      std::chars_format::scientific, significant_digits - 1);
    assert(result.ec == std::errc());
    scientific_digits out{};
    out.digit[0] = text[0];
    for (int i = 1; i < significant_digits; ++i) {
        out.digit[i] = text[i + 1];  // skip the point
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

}  // namespace

std::size_t render_with_to_chars(double value, int decimals, char* out) {
    const scientific_digits digits = scientific_digits_of(std::fabs(value));
    const int exponent = value == 0.0 ? 0 : digits.exponent;

    // Places from 10^top down to 10^-decimals; digit index of place p is
    // exponent - p, and only indexes 0..15 hold digits.
    const int top = exponent > 0 ? exponent : 0;
    const int kept = exponent + decimals + 1;  // index of the first digit cut off
    const bool round_up =
        value != 0.0 && kept >= 0 && kept < significant_digits && digits.digit[kept] >= '5';

    char* p = out;
    if (value < 0.0) {
        *p++ = '-';
    }
    // One spare leading place takes a carry out of the first digit.
    char* const first = p;
    *p++ = '0';
    for (int place = top; place >= -decimals; --place) {
        const int index = exponent - place;
        *p++ =
            (value != 0.0 && index >= 0 && index < significant_digits) ? digits.digit[index] : '0';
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

}  // namespace numeric::detail
