// The scanner of the decimal answers: one pass over the text, the
// significant digits kept as small numbers, then gathered into one integer.
#include "numeric/decimal_scan.h"

#include <algorithm>

namespace numeric::detail {

namespace {

// Exponent digits are accumulated up to this bound; anything larger is
// already far outside every range that matters.
constexpr std::int64_t exponent_cap = 1000000000;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool is_exponent_letter(char c) {
    return c == 'E' || c == 'e' || c == 'D' || c == 'd';
}

// The exponent that follows a letter at text[i]: its signed value, capped,
// or 0 when no digit follows the letter and its sign.
std::int64_t scan_exponent(std::string_view text, std::size_t i) {
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        value = std::min(value * 10 + (text[i] - '0'), exponent_cap);
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<decimal_text> scan_decimal(std::string_view text) {
    decimal_text out;
    std::size_t i = 0;
    while (i < text.size() && is_space(text[i])) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        out.negative = text[i] == '-';
        ++i;
    }
    constexpr int max_significant = 25;
    int significant[max_significant];
    int count = 0;
    bool seen_digit = false;
    bool seen_point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '.' && !seen_point) {
            seen_point = true;
            continue;
        }
        if (!is_digit(c)) {
            break;
        }
        seen_digit = true;
        if (count == 0 && c == '0') {
            if (seen_point) {
                --out.exponent;  // a leading zero after the point scales the value
            }
            continue;
        }
        if (count < max_significant) {
            significant[count++] = c - '0';
            if (seen_point) {
                --out.exponent;
            }
        } else if (!seen_point) {
            ++out.exponent;  // an ignored integer digit still moves the point
        }
    }
    if (!seen_digit) {
        return std::nullopt;
    }
    if (i < text.size() && is_exponent_letter(text[i])) {
        out.exponent += scan_exponent(text, i + 1);
    }
    // 25 digits: keep 24, rounded half up on the 25th alone.
    const bool round_up = count == max_significant && significant[max_significant - 1] >= 5;
    if (count == max_significant) {
        --count;
        ++out.exponent;
    }
    for (int k = 0; k < count; ++k) {
        out.digits.multiply_small(10);
        out.digits.add_small(static_cast<std::uint32_t>(significant[k]));
    }
    if (round_up) {
        out.digits.add_small(1);
    }
    // A carry can make 24 nines into 10^24, one digit more than counted; the
    // count only serves the range estimate, whose margins cover that.
    out.digit_count = count;
    return out;
}

}  // namespace numeric::detail
