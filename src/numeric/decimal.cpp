// The conversions of the dialogue's numeric answers: decimal text to the
// extended format (then to double), and digits to a 16-bit integer.
//
// The decimal value M * 10^E (M of at most 24 digits after the 25-digit rule)
// is rounded exactly: M * 5^E * 2^E for E >= 0, and (M * 2^s / 5^-E) * 2^(E-s)
// for E < 0 with enough quotient bits and the remainder as sticky bit. Big
// integers are only needed within the extended exponent range; beyond it the
// result is known to be zero or infinite.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "numeric/ext80_internal.h"
#include "numeric/numeric.h"

namespace numeric {

namespace {

// Unsigned big integer, 32-bit limbs, least significant first, no leading
// zero limbs.
class big_uint {
  public:
    explicit big_uint(std::uint64_t value = 0) {
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    bool is_zero() const { return limbs_.empty(); }

    std::int64_t bit_length() const {
        if (limbs_.empty()) {
            return 0;
        }
        return static_cast<std::int64_t>(limbs_.size() - 1) * 32 + 64 -
               detail::leading_zeros(limbs_.back());
    }

    bool bit(std::int64_t index) const {
        const auto limb = static_cast<std::size_t>(index / 32);
        return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
    }

    void multiply_small(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (auto& limb : limbs_) {
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        }
        trim();
    }

    void add_small(std::uint32_t addend) {
        std::uint64_t carry = addend;
        for (std::size_t i = 0; carry != 0; ++i) {
            if (i == limbs_.size()) {
                limbs_.push_back(0);
            }
            const std::uint64_t sum = std::uint64_t{limbs_[i]} + carry;
            limbs_[i] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
    }

    void multiply_pow5(std::int64_t exponent) {
        constexpr std::uint32_t pow5_13 = 1220703125;  // 5^13, the largest power in 32 bits
        for (; exponent >= 13; exponent -= 13) {
            multiply_small(pow5_13);
        }
        std::uint32_t rest = 1;
        for (; exponent > 0; --exponent) {
            rest *= 5;
        }
        multiply_small(rest);
    }

    void shift_left(std::int64_t count) {
        if (limbs_.empty() || count <= 0) {
            return;
        }
        const auto whole = static_cast<std::size_t>(count / 32);
        const int part = static_cast<int>(count % 32);
        limbs_.insert(limbs_.begin(), whole, 0);
        if (part != 0) {
            std::uint32_t carry = 0;
            for (std::size_t i = whole; i < limbs_.size(); ++i) {
                const std::uint32_t next = limbs_[i] >> (32 - part);
                limbs_[i] = (limbs_[i] << part) | carry;
                carry = next;
            }
            if (carry != 0) {
                limbs_.push_back(carry);
            }
        }
    }

    void shift_right_one() {
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
            limbs_[i] = (limbs_[i] >> 1) | high;
        }
        trim();
    }

    // *this -= other; requires *this >= other.
    void subtract(const big_uint& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            std::int64_t diff = std::int64_t{limbs_[i]} - borrow -
                                (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
            borrow = diff < 0 ? 1 : 0;
            limbs_[i] = static_cast<std::uint32_t>(diff + (borrow << 32));
        }
        trim();
    }

    friend int compare(const big_uint& a, const big_uint& b) {
        if (a.limbs_.size() != b.limbs_.size()) {
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        }
        for (std::size_t i = a.limbs_.size(); i-- > 0;) {
            if (a.limbs_[i] != b.limbs_[i]) {
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
            }
        }
        return 0;
    }

    // The 128 bits below and including the top bit, as hi:lo with bit 63 of
    // hi set; lower nonzero bits are jammed into the lowest bit of lo.
    void top_bits(std::uint64_t& hi, std::uint64_t& lo) const {
        const std::int64_t top = bit_length() - 1;
        hi = 0;
        lo = 0;
        for (std::int64_t i = 0; i < 128; ++i) {
            const std::int64_t index = top - i;
            const bool b = index >= 0 && bit(index);
            if (i < 64) {
                hi = (hi << 1) | (b ? 1 : 0);
            } else {
                lo = (lo << 1) | (b ? 1 : 0);
            }
        }
        for (std::int64_t index = top - 128; index >= 0; --index) {
            if (bit(index)) {
                lo |= 1;
                break;
            }
        }
    }

  private:
    void trim() {
        while (!limbs_.empty() && limbs_.back() == 0) {
            limbs_.pop_back();
        }
    }

    std::vector<std::uint32_t> limbs_;
};

// Quotient bits kept beyond the 64 of the significand, so that rounding at
// bit 64 sees a true round bit and a sticky bit.
constexpr std::int64_t quotient_bits = 130;

// Decimal exponents beyond which the value is certainly out of the extended
// range (above ~1.19e4932, below half of the smallest subnormal ~3.6e-4951),
// counted as digits + exponent (the value lies in [10^(n-1), 10^n)).
constexpr std::int64_t ext_overflow_magnitude = 4934;
constexpr std::int64_t ext_underflow_magnitude = -4952;

// Exponent digits are accumulated up to this bound; anything larger is
// already far outside every range that matters.
constexpr std::int64_t exponent_cap = 1000000000;

struct decimal_text {
    bool negative = false;
    big_uint digits;               // the significant digits as an integer
    std::int64_t digit_count = 0;  // how many of them (at most 24 after rounding)
    std::int64_t exponent = 0;     // value = digits * 10^exponent
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads the number at the start of `text` by the answer rules. Returns false
// when no number stands there.
bool scan_decimal(std::string_view text, decimal_text& out) {
    std::size_t i = 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) {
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
        return false;
    }
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
        std::size_t j = i + 1;
        bool exponent_negative = false;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
            exponent_negative = text[j] == '-';
            ++j;
        }
        if (j < text.size() && is_digit(text[j])) {
            std::int64_t value = 0;
            for (; j < text.size() && is_digit(text[j]); ++j) {
                value = std::min(value * 10 + (text[j] - '0'), exponent_cap);
            }
            out.exponent += exponent_negative ? -value : value;
        }
    }
    if (count == max_significant) {
        // 25 digits: keep 24, rounded half up on the 25th alone.
        const bool round_up = significant[max_significant - 1] >= 5;
        --count;
        ++out.exponent;
        for (int k = 0; k < count; ++k) {
            out.digits.multiply_small(10);
            out.digits.add_small(static_cast<std::uint32_t>(significant[k]));
        }
        if (round_up) {
            out.digits.add_small(1);
        }
    } else {
        for (int k = 0; k < count; ++k) {
            out.digits.multiply_small(10);
            out.digits.add_small(static_cast<std::uint32_t>(significant[k]));
        }
    }
    // A carry can make 24 nines into 10^24, one digit more than counted; the
    // count only serves the range estimate, whose margins cover that.
    out.digit_count = count;
    return true;
}

ext80 to_extended(const decimal_text& d) {
    const ext80 zero = detail::signed_zero(d.negative);
    if (d.digits.is_zero()) {
        return zero;
    }
    const std::int64_t magnitude = d.digit_count + d.exponent;
    if (magnitude > ext_overflow_magnitude) {
        return detail::infinity(d.negative);
    }
    if (magnitude < ext_underflow_magnitude) {
        return zero;
    }
    std::uint64_t hi;
    std::uint64_t lo;
    std::int64_t binary_exponent;
    if (d.exponent >= 0) {
        big_uint value = d.digits;
        value.multiply_pow5(d.exponent);
        value.top_bits(hi, lo);
        binary_exponent = value.bit_length() - 1 + d.exponent;
    } else {
        big_uint divisor(1);
        divisor.multiply_pow5(-d.exponent);
        const std::int64_t scale =
            std::max<std::int64_t>(0, divisor.bit_length() - d.digits.bit_length() + quotient_bits);
        big_uint remainder = d.digits;
        remainder.shift_left(scale);
        // Long division, one quotient bit at a time from the top.
        const std::int64_t top = remainder.bit_length() - divisor.bit_length();
        big_uint shifted = divisor;
        shifted.shift_left(top);
        big_uint quotient;
        for (std::int64_t i = top; i >= 0; --i) {
            quotient.shift_left(1);
            if (compare(remainder, shifted) >= 0) {
                remainder.subtract(shifted);
                quotient.add_small(1);
            }
            shifted.shift_right_one();
        }
        quotient.top_bits(hi, lo);
        lo |= remainder.is_zero() ? 0 : 1;
        binary_exponent = quotient.bit_length() - 1 - scale + d.exponent;
    }
    return detail::round_pack(d.negative, binary_exponent, hi, lo);
}

}  // namespace

decimal_result parse_decimal(std::string_view text) {
    decimal_result result;
    decimal_text d;
    if (!scan_decimal(text, d)) {
        return result;
    }
    result.extended = to_extended(d);
    const double value = to_double(result.extended);
    if (std::isinf(value)) {
        result.status = conversion_status::out_of_range;
        return result;
    }
    result.value = value == 0.0 ? 0.0 : value;  // negative zero and underflow give +0.0
    return result;
}

int16_result parse_int16(std::string_view text) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) {
        ++i;
    }
    int16_result result;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }
    // Arithmetic modulo 2^16 in unsigned integers, so any length is safe;
    // `typed` is the digits' value, held at 100000 once beyond the range.
    std::uint32_t value = 0;
    std::uint32_t typed = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const auto digit = static_cast<std::uint32_t>(text[i] - '0');
        value = (value * 10 + digit) & 0xFFFFu;
        typed = std::min<std::uint32_t>(typed * 10 + digit, 100000);
    }
    if (result.negative) {
        value = (0x10000u - value) & 0xFFFFu;
    }
    result.value = value >= 0x8000u ? static_cast<std::int32_t>(value) - 0x10000
                                    : static_cast<std::int32_t>(value);
    result.wrapped = typed > (result.negative ? 32768u : 32767u);
    while (i < text.size() && is_blank(text[i])) {
        ++i;
    }
    result.stopped_early = i < text.size();
    return result;
}

}  // namespace numeric
