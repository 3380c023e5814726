// Fixed-point rendering of the scene file's numbers: 16 significant digits
// rounded to nearest, then cut after the requested decimals and rounded half
// up on the first digit cut off. The 16 digits come from std::to_chars, which
// is correctly rounded and independent of the locale.
#include <cassert>
#include <charconv>
#include <cmath>

#include "numeric/numeric.h"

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

}  // namespace

std::size_t render_fixed(double value, int decimals, char* out) {
    assert(std::isfinite(value));
    assert(decimals >= 0 && decimals <= max_decimals);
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

std::string render_fixed(double value, int decimals) {
    char buffer[max_rendered_length];
    return std::string(buffer, render_fixed(value, decimals, buffer));
}

}  // namespace numeric
