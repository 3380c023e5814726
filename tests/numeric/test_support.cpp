/*
 * Builds expected results for numeric checks using integer and string arithmetic, so no
 * floating-point rounding enters the decimal digits. A double is split into an integer significand
 * and a power of two, expanded exactly through base 10^9 limbs, and then cut and rounded as
 * decimal text. The text reference works the other way, reducing typed input to a bounded digit
 * string and a power of ten. Both directions describe a value as 0.digits x 10^point, and both
 * round through the same digit increment. The functions keep no state between calls.
 */
#include "test_support.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace numeric_test {

namespace {

// A non-negative integer in base 10^9 limbs, least significant first: just
// enough to expand m x 2^e exactly into decimal digits.
class big_decimal {
  public:
    // Zero leaves no limbs at all. Multiplying keeps it empty, adding a nonzero value creates the
    // first limb, and digits() returns an empty string for it.
    explicit big_decimal(std::uint64_t value) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value % base));
            value /= base;
        }
    }

    // A limb is below 10^9 and the factor below 2^32, so product plus carry fits in 64 bits.
    void multiply(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            std::uint64_t t = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(t % base);
            carry = t / base;
        }
        // The final carry can exceed one limb, for example with a factor of 2^31, so it is split
        // until nothing remains.
        while (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry % base));
            carry /= base;
        }
    }

    void add(std::uint32_t value) {
        std::uint64_t carry = value;
        for (std::size_t i = 0; carry != 0; ++i) {
            if (i == limbs_.size()) {
                limbs_.push_back(0);
            }
            std::uint64_t t = limbs_[i] + carry;
            limbs_[i] = static_cast<std::uint32_t>(t % base);
            carry = t / base;
        }
    }

    // Works in steps of 2^31, the largest power of two a 32-bit factor holds. The remaining count
    // is 0 to 30, and 0 multiplies by 1. A negative count would make the shift invalid.
    void multiply_by_power_of_two(int count) {
        for (; count >= 31; count -= 31) {
            multiply(std::uint32_t{1} << 31);
        }
        multiply(std::uint32_t{1} << count);
    }

    // 5^13 is the largest power of five that fits in 32 bits, so the leftover factor is at most
    // 5^12.
    void multiply_by_power_of_five(int count) {
        constexpr std::uint32_t five_13 = 1220703125;  // 5^13 < 2^31
        for (; count >= 13; count -= 13) {
            multiply(five_13);
        }
        std::uint32_t rest = 1;
        for (int i = 0; i < count; ++i) {
            rest *= 5;
        }
        multiply(rest);
    }

    std::string digits() const {
        if (limbs_.empty()) {
            return "";
        }
        // Only the top limb is printed without padding. Each lower limb stands for exactly nine
        // digits, so limbs {5, 1} give "1000000005"; without the padding its inner zeros would
        // vanish.
        std::string text = std::to_string(limbs_.back());
        char chunk[16];
        for (std::size_t i = limbs_.size() - 1; i-- > 0;) {
            std::snprintf(chunk, sizeof chunk, "%09u", static_cast<unsigned>(limbs_[i]));
            text += chunk;
        }
        return text;
    }

  private:
    static constexpr std::uint64_t base = 1000000000;
    std::vector<std::uint32_t> limbs_;
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Adds one unit in the last place of a decimal digit string; returns true
// when the carry ran out of the first digit (the string is then all zeros).
bool increment_digits(std::string& digits) {
    // Trailing nines turn to zeros until another digit absorbs the carry: "199" becomes "200" and
    // returns false, "999" becomes "000" and returns true. The length never changes, so the caller
    // must place the leading 1.
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return false;
        }
        digits[i] = '0';
    }
    return true;
}

// Steps 2 to 4 of the rendering rule for a value 0.s x 10^point whose 16
// significant digits `s` are already rounded.
std::string render_rounded_digits(bool negative, const std::string& s, int point, int decimals) {
    // Positions outside the 16 digits read as 0. This supplies the zeros after the decimal point
    // when `point` is negative, and those past the last significant digit of large values.
    auto digit = [&](long index) { return index >= 0 && index < 16 ? s[index] : '0'; };
    std::string kept;
    for (long i = 0; i < point; ++i) {
        kept += digit(i);
    }
    for (long i = 0; i < decimals; ++i) {
        kept += digit(point + i);
    }
    // Only the first dropped digit decides, half up. With 999.9996 and three places, "999999"
    // wraps to zeros and gains a 1, giving 1000.000.
    if (digit(point + decimals) >= '5' && increment_digits(kept)) {
        kept.insert(kept.begin(), '1');
    }
    // The fraction is counted from the right end, so a carry that lengthens `kept` goes to the
    // integer part. That part is empty for values below 1 that did not carry, and then prints as
    // 0.
    std::string integer_part = kept.substr(0, kept.size() - decimals);
    std::size_t first = integer_part.find_first_not_of('0');
    integer_part = first == std::string::npos ? "0" : integer_part.substr(first);
    return (negative ? "-" : "") + integer_part + "." + kept.substr(kept.size() - decimals);
}

}  // namespace

std::uint64_t bits_of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double double_from_bits(std::uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Comparing this text instead of the doubles tells +0 from -0 and shows the exact bits when a
// check fails.
std::string hex(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(bits_of(value)));
    return text;
}

std::string hex(numeric::ext80 value) {
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%016llX", static_cast<unsigned>(value.sign_exponent),
                  static_cast<unsigned long long>(value.significand));
    return text;
}

// The top significand bit is masked out because infinity has it set too; any lower bit set under
// the all-ones exponent means NaN.
bool is_nan(numeric::ext80 value) {
    return (value.sign_exponent & 0x7FFF) == 0x7FFF &&
           (value.significand & ~(std::uint64_t{1} << 63)) != 0;
}

numeric::ext80 make_ext(std::uint16_t sign_exponent, std::uint64_t significand) {
    numeric::ext80 value;
    value.sign_exponent = sign_exponent;
    value.significand = significand;
    return value;
}

bool same_result(numeric::ext80 a, numeric::ext80 b) {
    return a == b || (is_nan(a) && is_nan(b));
}

// Comparing bits keeps +0 and -0 apart, which == would not.
bool same_result(double a, double b) {
    return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b));
}

decimal_expansion expand_binary(std::uint64_t significand, int exponent, bool plus_half_unit) {
    if (significand == 0 && !plus_half_unit) {
        return {};
    }
    big_decimal n(significand);
    // (m + 1/2) x 2^e equals (2m + 1) x 2^(e - 1), which keeps the number an integer. It also
    // works for m = 0, where the addition creates the first limb.
    if (plus_half_unit) {
        n.multiply(2);
        n.add(1);
        --exponent;
    }
    decimal_expansion result;
    if (exponent >= 0) {
        n.multiply_by_power_of_two(exponent);
        result.digits = n.digits();
        result.point = static_cast<int>(result.digits.size());
    } else {
        // m x 2^-k = m x 5^k x 10^-k
        n.multiply_by_power_of_five(-exponent);
        // For 5 x 2^-3 the integer is 5 x 125 = 625, and point is 3 - 3 = 0, giving 0.625.
        result.digits = n.digits();
        result.point = static_cast<int>(result.digits.size()) + exponent;
    }
    // Trailing zeros may go only after `point` is set, since it is derived from the full length:
    // 20 becomes digits "2" with point 2.
    result.digits.erase(result.digits.find_last_not_of('0') + 1);
    return result;
}

decimal_expansion expand_double(double value) {
    std::uint64_t bits = bits_of(value);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    // Subnormals have no implied leading bit and share the exponent of the smallest normals, 1 -
    // 1075 = -1074. The sign bit is dropped by the masks.
    if (biased == 0) {
        return expand_binary(fraction, -1074, false);
    }
    return expand_binary(fraction | (std::uint64_t{1} << 52), biased - 1075, false);
}

std::string reference_decimal_text(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // The value is 0.s1 s2 s3 ... x 10^point over the significant digits s.
    std::string significant;  // the first 25 significant digits
    long long point = 0;
    bool any_digit = false;
    bool after_point = false;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == '.' && !after_point) {
            after_point = true;
            continue;
        }
        if (!is_digit(c)) {
            break;
        }
        any_digit = true;
        // Leading zeros are not significant, but those after the decimal point lower `point`:
        // "0.00123" gives digits 123 and point -2. Integer digits past the 25th are not stored yet
        // still raise `point`, so the magnitude stays right.
        bool started = !significant.empty() || c != '0';
        if (!after_point && started) {
            ++point;
        } else if (after_point && !started) {
            --point;
        }
        if (started && significant.size() < 25) {
            significant += c;
        }
    }
    if (!any_digit) {
        return "0";
    }
    long long exponent = 0;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t k = i + 1;
        bool negative_exponent = false;
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) {
            negative_exponent = text[k] == '-';
            ++k;
        }
        for (; k < text.size() && is_digit(text[k]); ++k) {
            // Further exponent digits are consumed but ignored once the value is this large, which
            // prevents overflow and leaves it far outside the clamp below.
            if (exponent < 1000000000000LL) {
                exponent = exponent * 10 + (text[k] - '0');
            }
        }
        if (negative_exponent) {
            exponent = -exponent;
        }
    }
    if (significant.empty()) {
        return negative ? "-0" : "0";
    }
    long long kept = static_cast<long long>(significant.size());
    if (kept == 25) {
        // Half up on the 25th digit alone; a carry out of the first digit
        // leaves 24 zeros behind a new 1, which the exponent below still fits.
        char rounding_digit = significant[24];
        significant.resize(24);
        kept = 24;
        if (rounding_digit >= '5' && increment_digits(significant)) {
            significant.insert(significant.begin(), '1');
        }
    }
    // Turns 0.digits into an integer times a power of ten: "12.5e3" has point 2, three digits and
    // exponent 3, so the result is "125e2".
    long long decimal_exponent = point - kept + exponent;
    constexpr long long limit = 100000;  // far beyond the extended range for 25 digits
    decimal_exponent = decimal_exponent > limit ? limit : decimal_exponent;
    decimal_exponent = decimal_exponent < -limit ? -limit : decimal_exponent;
    return (negative ? "-" : "") + significant + "e" + std::to_string(decimal_exponent);
}

std::vector<std::string> reference_render(double value, int decimals) {
    if (value == 0) {
        return {"0." + std::string(decimals, '0')};
    }
    decimal_expansion exact = expand_double(value);
    // The padding keeps both substr calls in range and gives stol six digits even for a short
    // expansion such as that of 0.5.
    std::string digits = exact.digits + std::string(40, '0');
    std::string sixteen = digits.substr(0, 16);
    long remainder = std::stol(digits.substr(16, 6));  // millionths of a unit of the 16th digit
    bool tail = exact.digits.size() > 22;
    bool near_half = std::labs(remainder - 500000) <= 1000;
    std::vector<bool> directions;
    if (near_half) {
        directions = {false, true};
    } else {
        // The value is rounded twice, first to 16 digits and then to the requested places. The
        // double for 1.0005 lies slightly below it, but its digits 1000499999999999 round up to
        // 1000500000000000, so three places give 1.001.
        directions = {remainder > 500000 || (remainder == 500000 && tail)};
    }
    std::vector<std::string> texts;
    for (bool up : directions) {
        std::string s = sixteen;
        int point = exact.point;
        // Sixteen nines wrap to zeros; the new leading 1 replaces one of them to keep 16 digits,
        // and `point` moves up to hold the value.
        if (up && increment_digits(s)) {
            s = "1" + s.substr(0, 15);
            ++point;
        }
        texts.push_back(render_rounded_digits(value < 0, s, point, decimals));
    }
    return texts;
}

}  // namespace numeric_test
