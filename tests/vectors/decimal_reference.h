// A second, deliberately plain reading of a length or twist answer, for the
// checks only: it finds the number at the start of the text by the answer
// rules, applies the 25-digit rule, and gives the result as a canonical text
// "[-]DIGITSe[-]EXP" (no point; 24 digits at most, or 10^24 after a carry)
// whose exact value strtold or MPFR can round. It works on strings of
// digits, where the program's conversion works on big integers, so the two
// share no code and no method.
//   "  -1.50e2x"  -> "-150e0"
//   "1d1"         -> "1e1"
//   "abc"         -> not found
//   25 nines "9999999999999999999999999" -> "1000000000000000000000000e1"
#pragma once

#include <string>
#include <string_view>

namespace reference {

struct decimal_reading {
    bool found = false;     // a number stands at the start of the text
    bool negative = false;
    std::string digits;     // significant digits, no leading zero; empty for zero
    long long exponent = 0; // value = digits * 10^exponent
};

inline bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Exponents are kept within +-10^15, far beyond every range that matters,
// so the arithmetic on them cannot overflow.
inline long long saturate(long long value) {
    constexpr long long limit = 1000000000000000LL;
    return value > limit ? limit : value < -limit ? -limit : value;
}

inline decimal_reading read_decimal(std::string_view text) {
    decimal_reading r;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' ||
                               text[i] == '\n')) {
        ++i;
    }
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        r.negative = text[i] == '-';
        ++i;
    }
    std::string integer_part;
    std::string fraction_part;
    while (i < text.size() && is_digit(text[i])) {
        integer_part += text[i++];
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && is_digit(text[i])) {
            fraction_part += text[i++];
        }
    }
    if (integer_part.empty() && fraction_part.empty()) {
        return r;  // no digit: not a number, also for "." and "-."
    }
    r.found = true;

    long long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        bool minus = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            minus = text[j] == '-';
            ++j;
        }
        if (j < text.size() && is_digit(text[j])) {
            for (; j < text.size() && is_digit(text[j]); ++j) {
                exponent = saturate(exponent * 10 + (text[j] - '0'));
            }
            exponent = minus ? -exponent : exponent;
        }
    }

    // All digits as one integer, the point moved into the exponent.
    std::string all = integer_part + fraction_part;
    exponent = saturate(exponent - static_cast<long long>(fraction_part.size()));
    const std::size_t first = all.find_first_not_of('0');
    if (first == std::string::npos) {
        return r;  // zero, of either sign
    }
    all.erase(0, first);

    // The first 25 significant digits count; further digits only scale.
    if (all.size() >= 25) {
        exponent = saturate(exponent + static_cast<long long>(all.size() - 24));
        const bool round_up = all[24] >= '5';
        all.resize(24);
        if (round_up) {
            std::size_t k = all.size();
            while (k > 0 && all[k - 1] == '9') {
                all[--k] = '0';
            }
            if (k == 0) {
                all.insert(all.begin(), '1');
            } else {
                ++all[k - 1];
            }
        }
    }
    r.digits = all;
    r.exponent = exponent;
    return r;
}

// "[-]DIGITSeEXP", or "0" / "-0" for zero; only for a found number.
inline std::string canonical_text(const decimal_reading& r) {
    std::string text = r.negative ? "-" : "";
    if (r.digits.empty()) {
        return text + "0";
    }
    return text + r.digits + "e" + std::to_string(r.exponent);
}

}  // namespace reference
