// The seeded case generator of the differential checks. Only the raw output
// of std::mt19937_64 is used (never a standard distribution, whose algorithm
// differs between libraries), and no two random draws or cases share an
// expression (the order in which function arguments are evaluated is
// unspecified), so a seed gives the same cases with every compiler and on
// every platform.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "differential.h"
#include "test_support.h"

namespace numeric_test {

namespace {

using numeric::ext80;

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr int ext_bias = 16383;

class random_source {
  public:
    explicit random_source(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t bits() { return engine_(); }
    // Uniform enough for test cases: 0 <= result < count.
    std::uint64_t below(std::uint64_t count) { return bits() % count; }
    int between(int low, int high) { return low + static_cast<int>(below(high - low + 1)); }
    bool percent(unsigned chance) { return below(100) < chance; }

  private:
    std::mt19937_64 engine_;
};

// Significands that reach the rounding corners more often than uniform
// bits: long runs of ones and zeros, a few set bits, near-all-ones.
std::uint64_t pattern_bits(random_source& random) {
    switch (random.below(6)) {
        case 0:
        case 1:
            return random.bits();
        case 2: {
            std::uint64_t value = 0;
            int position = 64;
            bool ones = random.percent(50);
            while (position > 0) {
                int run = random.between(1, 24);
                run = run > position ? position : run;
                position -= run;
                if (ones) {
                    value |= (run == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << run) - 1))
                             << position;
                }
                ones = !ones;
            }
            return value;
        }
        case 3: {
            std::uint64_t value = 0;
            for (int i = random.between(1, 3); i > 0; --i) {
                value |= std::uint64_t{1} << random.below(64);
            }
            return value;
        }
        case 4: {
            std::uint64_t hole = std::uint64_t{1} << random.below(64);
            std::uint64_t sparse = random.bits() & random.bits() & random.bits();  // commutes
            return ~hole & ~sparse;
        }
        default: {
            int shift = static_cast<int>(random.below(64));
            return random.bits() >> shift;
        }
    }
}

// One to three set bits anywhere, often at the bottom: products and
// quotients of such significands have a round bit followed by long runs of
// zeros, which a lost sticky bit would turn into a false tie.
std::uint64_t sparse_bits(random_source& random) {
    std::uint64_t value = 0;
    for (int i = random.between(1, 3); i > 0; --i) {
        int position = random.percent(50) ? random.between(0, 7) : random.between(0, 63);
        value |= std::uint64_t{1} << position;
    }
    return value;
}

ext80 make(bool negative, int biased_exponent, std::uint64_t significand) {
    return make_ext(static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased_exponent),
                    significand);
}

// Exact: every double is an extended value.
ext80 ext_of_double(double value) {
    std::uint64_t bits = bits_of(value);
    bool negative = (bits >> 63) != 0;
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7FF) {
        return make(negative, 0x7FFF, top_bit | (fraction << 11) | (fraction ? top_bit >> 1 : 0));
    }
    if (biased == 0) {
        if (fraction == 0) {
            return make(negative, 0, 0);
        }
        int exponent = -1022;
        while ((fraction & (std::uint64_t{1} << 52)) == 0) {
            fraction <<= 1;
            --exponent;
        }
        return make(negative, exponent + ext_bias, fraction << 11);
    }
    return make(negative, biased - 1023 + ext_bias, (fraction | (std::uint64_t{1} << 52)) << 11);
}

double random_double(random_source& random) {
    return double_from_bits(random.bits());
}

const ext80 special_values[] = {
    make(false, 0, 0),
    make(true, 0, 0),
    make(false, 0x7FFF, top_bit),
    make(true, 0x7FFF, top_bit),
    make(false, 0x7FFF, 0xC000000000000000),
    make(true, 0x7FFF, 0xC000000000000001),
    make(false, 0x7FFF, 0xA000000000000000),  // signalling
    make(false, 0, 1),                        // smallest subnormal
    make(true, 0, 0x7FFFFFFFFFFFFFFF),        // largest subnormal
    make(false, 1, top_bit),                  // smallest normal
    make(false, 0x7FFE, ~std::uint64_t{0}),   // largest finite
    make(true, 0x7FFE, top_bit),
    make(false, ext_bias, top_bit),                         // 1
    make(false, ext_bias + 1023, ~std::uint64_t{0} << 11),  // largest double
    make(false, ext_bias - 1022, top_bit),                  // smallest normal double
    make(false, ext_bias - 1074, top_bit),                  // smallest subnormal double
    make(false, ext_bias - 1075, top_bit),                  // half of it
    make(false, ext_bias + 1023, ~std::uint64_t{0} << 10),  // halfway to 2^1024
};

ext80 random_special(random_source& random) {
    return special_values[random.below(sizeof special_values / sizeof special_values[0])];
}

// Any canonical extended value; most are finite, over the whole range.
ext80 random_ext(random_source& random) {
    bool negative = random.percent(50);
    switch (random.below(10)) {
        case 0:
            return random_special(random);
        case 1:
        case 2:
        case 3:
            return ext_of_double(random_double(random));
        case 4: {
            int shift = random.between(1, 63);
            std::uint64_t significand = pattern_bits(random) >> shift;
            return make(negative, 0, significand == 0 ? 1 : significand);
        }
        case 5:
        case 6: {
            int exponent = random.between(1, 0x7FFE);
            return make(negative, exponent, top_bit | pattern_bits(random));
        }
        default: {
            int exponent = ext_bias + random.between(-1100, 1100);
            return make(negative, exponent, top_bit | pattern_bits(random));
        }
    }
}

int biased_exponent(ext80 value) {
    return value.sign_exponent & 0x7FFF;
}

ext80 random_normal(random_source& random, int low, int high) {
    bool negative = random.percent(50);
    int exponent = random.between(low, high);
    return make(negative, exponent, top_bit | pattern_bits(random));
}

// 64 x 64 -> 128-bit product, high and low halves.
void multiply_wide(std::uint64_t x, std::uint64_t y, std::uint64_t& high, std::uint64_t& low) {
    std::uint64_t x0 = x & 0xFFFFFFFF, x1 = x >> 32, y0 = y & 0xFFFFFFFF, y1 = y >> 32;
    std::uint64_t p00 = x0 * y0, p01 = x0 * y1, p10 = x1 * y0, p11 = x1 * y1;
    std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
    low = (middle << 32) | (p00 & 0xFFFFFFFF);
    high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);
}

class generator {
  public:
    generator(std::uint64_t seed, case_sink& sink) : random_(seed), sink_(sink) {}

    void run() {
        conversions_into_extended();
        roundings_to_double();
        arithmetic_on_pairs();
        ties_at_both_roundings();
        step_formulas();
        sums_of_doubles();
        decimal_texts();
        decimal_halfway_points();
        decimal_texts_at_the_extended_limits();
    }

  private:
    outcome take(const operation& op) { return sink_.take(op); }

    ext80 binary(op_kind kind, ext80 a, ext80 b) {
        operation op;
        op.kind = kind;
        op.a = a;
        op.b = b;
        return take(op).extended;
    }

    double to_double(ext80 a) {
        operation op;
        op.kind = op_kind::to_double;
        op.a = a;
        return take(op).real;
    }

    ext80 from_double(double value) {
        operation op;
        op.kind = op_kind::from_double;
        op.real = value;
        return take(op).extended;
    }

    double add_doubles(double a, double b) {
        operation op;
        op.kind = op_kind::add_doubles;
        op.real = a;
        op.addend = b;
        return take(op).real;
    }

    ext80 from_int(std::int32_t value) {
        operation op;
        op.kind = op_kind::from_int;
        op.integer = value;
        return take(op).extended;
    }

    void parse(std::string text) {
        operation op;
        op.kind = op_kind::parse_decimal;
        op.text = std::move(text);
        take(op);
    }

    void all_four(ext80 a, ext80 b) {
        for (op_kind kind : {op_kind::add, op_kind::subtract, op_kind::multiply, op_kind::divide}) {
            binary(kind, a, b);
        }
    }

    void conversions_into_extended() {
        for (int i = 0; i < 100000; ++i) {
            from_double(random_double(random_));
        }
        for (double value : {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308,
                             1.7976931348623157e308, 1.0 / 0.0, -1.0 / 0.0, 0.1, 360.0}) {
            from_double(value);
        }
        for (int i = 0; i < 20000; ++i) {
            int shift = static_cast<int>(random_.below(64));
            from_int(static_cast<std::int32_t>(random_.bits() >> shift));
        }
        for (std::int32_t value : {0, 1, -1, 2147483647, -2147483647 - 1, 65535, -32768}) {
            from_int(value);
        }
    }

    // Extended values whose bits below the double's last place are exactly
    // half, just off half, zero or all ones, over the normal and the
    // subnormal double range and past both ends.
    void roundings_to_double() {
        for (int i = 0; i < 200000; ++i) {
            if (random_.percent(5)) {
                to_double(random_ext(random_));
                continue;
            }
            int exponent = random_.between(-1140, 1026);  // unbiased
            std::uint64_t significand = top_bit | pattern_bits(random_);
            int dropped = 11 + (exponent < -1022 ? -1022 - exponent : 0);
            if (dropped < 64) {
                std::uint64_t low_mask = (std::uint64_t{1} << dropped) - 1;
                std::uint64_t half = std::uint64_t{1} << (dropped - 1);
                std::uint64_t low = significand & low_mask;
                switch (random_.below(6)) {
                    case 0:
                        low = half;
                        break;
                    case 1:
                        low = half - 1;
                        break;
                    case 2:
                        low = half + 1;
                        break;
                    case 3:
                        low = 0;
                        break;
                    case 4:
                        low = low_mask;
                        break;
                    default:
                        break;
                }
                significand = (significand & ~low_mask) | low;
            } else if (dropped == 64 && random_.percent(50)) {
                significand = top_bit;  // exactly half of the smallest subnormal
            }
            to_double(make(random_.percent(50), exponent + ext_bias, significand));
        }
    }

    void arithmetic_on_pairs() {
        for (int i = 0; i < 45000; ++i) {
            ext80 a = random_ext(random_);
            ext80 b = random_ext(random_);
            all_four(a, b);
        }
        // The program's own operands: doubles and 32-bit integers.
        for (int i = 0; i < 25000; ++i) {
            ext80 a = ext_of_double(random_double(random_));
            ext80 b;
            if (random_.percent(80)) {
                b = ext_of_double(random_double(random_));
            } else {
                int shift = random_.between(33, 63);
                b = from_int(static_cast<std::int32_t>(random_.bits() >> shift));
            }
            all_four(a, b);
        }
        // Close operands: cancellation in add and subtract.
        for (int i = 0; i < 25000; ++i) {
            ext80 a = random_normal(random_, 2, 0x7FFD);
            int shift = random_.between(0, 63);
            std::uint64_t delta = random_.bits() >> shift;
            std::uint64_t significand = a.significand + (random_.percent(50) ? delta : -delta);
            int exponent = biased_exponent(a) + random_.between(-1, 1);
            bool negative = random_.percent(50);
            all_four(a, make(negative, exponent, top_bit | significand));
        }
        // Exponents apart by up to 130: alignment and the sticky bits.
        for (int i = 0; i < 25000; ++i) {
            ext80 a = random_normal(random_, 200, 0x7FFE - 200);
            int exponent = biased_exponent(a) - random_.between(0, 130);
            bool negative = random_.percent(50);
            ext80 b = make(negative, exponent, top_bit | pattern_bits(random_));
            if (random_.percent(50)) {
                std::swap(a, b);
            }
            all_four(a, b);
        }
        // Products and quotients that round as extended subnormals, up to 70
        // bits below the normal range.
        for (int i = 0; i < 30000; ++i) {
            bool divide = random_.percent(50);
            int target = -16382 - random_.between(0, 70);  // unbiased exponent of the result
            int a_exponent = random_.between(-8000, 8000);
            int b_exponent = divide ? a_exponent - target : target - a_exponent;
            std::uint64_t a_bits =
                random_.percent(50) ? sparse_bits(random_) : pattern_bits(random_);
            std::uint64_t b_bits =
                random_.percent(50) ? sparse_bits(random_) : pattern_bits(random_);
            bool a_negative = random_.percent(50);
            bool b_negative = random_.percent(50);
            ext80 a = make(a_negative, a_exponent + ext_bias, top_bit | a_bits);
            ext80 b = make(b_negative, b_exponent + ext_bias, top_bit | b_bits);
            binary(divide ? op_kind::divide : op_kind::multiply, a, b);
        }
        // (2^63 + 2^i) x (2^63 + 2^j) = 2^126 + 2^(63+i) + 2^(63+j) + 2^(i+j),
        // shifted into the subnormal range by about i or j places: the
        // 2^(63+i) term lands on the round bit and 2^(i+j) among the bits
        // shifted out, whose sticky bit alone says "above half".
        for (int i = 0; i < 20000; ++i) {
            int low_a = random_.between(0, 63);
            int low_b = random_.percent(50) ? random_.between(0, 3) : random_.between(0, 63);
            int shift = (low_a > low_b ? low_a : low_b) + random_.between(0, 3);
            int target = -16382 - shift;
            int a_exponent = random_.between(-8000, 8000);
            bool a_negative = random_.percent(50);
            bool b_negative = random_.percent(50);
            ext80 a = make(a_negative, a_exponent + ext_bias, top_bit | std::uint64_t{1} << low_a);
            ext80 b = make(b_negative, target - a_exponent + ext_bias,
                           top_bit | std::uint64_t{1} << low_b);
            binary(op_kind::multiply, a, b);
        }
        // Results at the ends of the extended range: overflow to infinity,
        // extended subnormals and underflow to zero.
        for (int i = 0; i < 25000; ++i) {
            ext80 a = random_.percent(50) ? random_normal(random_, 0x7FFE - 100, 0x7FFE)
                                          : random_normal(random_, 1, 100);
            ext80 b;
            switch (random_.below(4)) {
                case 0:
                    b = random_normal(random_, 0x7FFE - 100, 0x7FFE);
                    break;
                case 1:
                    b = random_normal(random_, 1, 100);
                    break;
                case 2: {
                    bool negative = random_.percent(50);
                    b = make(negative, 0, (pattern_bits(random_) >> 1) | 1);
                    break;
                }
                default:
                    b = random_normal(random_, ext_bias - 100, ext_bias + 100);
                    break;
            }
            all_four(a, b);
            all_four(b, a);
        }
    }

    void ties_at_both_roundings() {
        // Products of two 33-bit odd significands: a 65-bit odd product is
        // exactly halfway between two extended values.
        for (int i = 0; i < 50000; ++i) {
            bool subnormal_end = random_.percent(3);
            ext80 a = odd_33_bit_value(subnormal_end);
            ext80 b = odd_33_bit_value(subnormal_end);
            to_double(binary(op_kind::multiply, a, b));
        }
        // Quotients within a unit of a halfway point: a = q x b / 2^65 with
        // an odd 65-bit q, rounded down or up to 64 bits.
        for (int i = 0; i < 25000; ++i) {
            std::uint64_t q_high = top_bit | random_.bits();  // q = 2 q_high + 1
            std::uint64_t divisor = top_bit | pattern_bits(random_);
            std::uint64_t high, low;
            multiply_wide(q_high, divisor, high, low);
            // q x divisor / 2^65 = (q_high x divisor + divisor / 2) / 2^64
            std::uint64_t half_divisor = divisor >> 1;
            low += half_divisor;
            high += low < half_divisor ? 1 : 0;
            bool round_up = random_.percent(50) && high != ~std::uint64_t{0};
            std::uint64_t dividend = high + (round_up ? 1 : 0);
            int exponent = random_.between(ext_bias - 1100, ext_bias + 1100);
            int dividend_exponent = exponent + random_.between(-60, 60);
            bool negative_a = random_.percent(50);
            bool negative_b = random_.percent(50);
            ext80 a = make(negative_a, dividend_exponent, top_bit | dividend);
            ext80 b = make(negative_b, exponent, divisor);
            to_double(binary(op_kind::divide, a, b));
        }
        quotients_next_to_halfway_points();
        // Sums exactly or nearly halfway between extended values.
        for (int i = 0; i < 40000; ++i) {
            ext80 a = random_normal(random_, 100, 0x7FFE - 100);
            int shift = random_.between(63, 66);
            std::uint64_t significand =
                random_.percent(50) ? top_bit : top_bit | pattern_bits(random_);
            bool negative = random_.percent(50);
            ext80 b = make(negative, biased_exponent(a) - shift, significand);
            binary(op_kind::add, a, b);
            binary(op_kind::subtract, a, b);
        }
        // Double rounding: d + h with h between half a double unit and a
        // unit of d, its low bits far below d's extended last place: rounded
        // to 64 bits the sum lies halfway between doubles and then ties to
        // even, where a single rounding would go up.
        for (int i = 0; i < 60000; ++i) {
            int d_exponent = random_.between(60, 2046);  // biased, of a normal double
            std::uint64_t d_fraction = random_.bits() >> 12;
            int shift = random_.between(12, 40);
            std::uint64_t h_fraction = (random_.bits() >> shift) & ((std::uint64_t{1} << 52) - 1);
            bool negative = random_.percent(50);
            std::uint64_t sign = negative ? top_bit : 0;
            double d = double_from_bits(sign | (static_cast<std::uint64_t>(d_exponent) << 52) |
                                        d_fraction);
            double h = double_from_bits(sign | (static_cast<std::uint64_t>(d_exponent - 53) << 52) |
                                        h_fraction);
            ext80 a = ext_of_double(d);
            ext80 b = ext_of_double(h);
            ext80 sum = random_.percent(50) ? binary(op_kind::add, a, b)
                                            : binary(op_kind::subtract, a, ext_of_double(-h));
            to_double(sum);
        }
    }

    // No quotient of 64-bit significands lies exactly halfway between two
    // extended values, but some lie as close as the division can come: a
    // remainder of one unit above or below a 65-bit odd q. Their quotient
    // bits run 1000... or 0111... far beyond the 64th; only the remainder
    // tells which side of the halfway point they are on.
    void quotients_next_to_halfway_points() {
#ifdef __SIZEOF_INT128__
        using u128 = unsigned __int128;
        for (int i = 0; i < 20000; ++i) {
            std::uint64_t divisor = top_bit | random_.bits() | 1;
            std::uint64_t inverse = divisor;  // Newton: divisor x inverse = 1 modulo 2^64
            for (int k = 0; k < 6; ++k) {
                inverse *= 2 - divisor * inverse;
            }
            bool above = random_.percent(50);
            bool below_one = random_.percent(50);
            // q x divisor = -1 (above) or +1 (below) modulo 2^bits.
            u128 q;
            u128 dividend;
            if (below_one) {
                // quotient q / 2^65 in [1/2, 1): q odd, 65 bits, modulo 2^65
                u128 inverse65 = inverse;
                if (((static_cast<u128>(divisor) * inverse65) >> 64) & 1) {
                    inverse65 += static_cast<u128>(1) << 64;
                }
                u128 modulus = static_cast<u128>(1) << 65;
                q = above ? modulus - inverse65 : inverse65;
                if ((q >> 64) == 0) {
                    continue;  // fewer than 65 bits
                }
                u128 high = (q >> 64) * divisor;  // q x divisor = high x 2^64 + low
                u128 low = (q & ~std::uint64_t{0}) * divisor;
                u128 sum_low = (low & ~std::uint64_t{0}) + (above ? 1 : 0) - (above ? 0 : 1);
                u128 total_high = high + (low >> 64) + (sum_low >> 64);
                // dividend = (q x divisor +- 1) / 2^65
                dividend = total_high >> 1;
            } else {
                // quotient q / 2^64 in [1, 2): q = 2^64 + (q mod 2^64)
                std::uint64_t q_low = above ? 0 - inverse : inverse;
                q = (static_cast<u128>(1) << 64) | q_low;
                u128 low = static_cast<u128>(q_low) * divisor;
                u128 total = static_cast<u128>(divisor) + (low >> 64);  // (q x divisor) >> 64
                std::uint64_t low_bits = static_cast<std::uint64_t>(low);
                // q x divisor + 1 = ...: its low 64 bits are 0 by the choice of q
                if (above) {
                    total += low_bits == ~std::uint64_t{0} ? 1 : 0;
                }
                dividend = total;
            }
            if ((dividend >> 64) != 0 || (static_cast<std::uint64_t>(dividend) & top_bit) == 0) {
                continue;
            }
            int exponent = random_.between(ext_bias - 1100, ext_bias + 1100);
            int shift = random_.between(-60, 60);
            bool negative_a = random_.percent(50);
            bool negative_b = random_.percent(50);
            ext80 a = make(negative_a, exponent + shift, static_cast<std::uint64_t>(dividend));
            ext80 b = make(negative_b, exponent, divisor);
            binary(op_kind::divide, a, b);
        }
#endif
    }

    ext80 odd_33_bit_value(bool subnormal_end) {
        std::uint64_t odd = (std::uint64_t{1} << 32) | (random_.bits() >> 32) | 1;
        bool negative = random_.percent(50);
        int exponent = subnormal_end ? random_.between(1, 80)
                                     : random_.between(ext_bias - 1100, ext_bias + 1100);
        return make(negative, exponent, odd << 31);
    }

    // y_step, angle_step and the piece sequence of the twist job, evaluated
    // step by step, for ordinary answers and for answers whose products
    // leave the double range (twists x 360 for huge twists).
    void step_formulas() {
        const ext80 full_turn = from_double(360.0);
        for (int i = 0; i < 20000; ++i) {
            double length = random_length();
            std::int32_t pieces =
                random_.percent(90) ? random_.between(2, 200) : random_.between(-32768, 32767);
            double twists = random_twists();
            ext80 length_ext = from_double(length);
            double y_step = to_double(binary(op_kind::divide, length_ext, from_int(pieces - 1)));
            ext80 turns = binary(op_kind::multiply, from_double(twists), full_turn);
            ext80 divisor = binary(op_kind::divide, length_ext, from_double(y_step));
            double angle_step = to_double(binary(op_kind::divide, turns, divisor));
            if (i % 100 == 0) {
                piece_sequence(length, y_step, angle_step, full_turn);
            }
        }
    }

    void piece_sequence(double length, double y_step, double angle_step, ext80 full_turn) {
        double ry = 0.0;
        double ty = 0.0;
        // One case per statement: the order of the cases must not depend on
        // the compiler's order of evaluating arguments.
        for (int piece = 0; piece < 60 && ty <= length; ++piece) {
            ext80 angle = from_double(ry);
            ext80 step = from_double(angle_step);
            ry = to_double(binary(op_kind::add, angle, step));
            if (ry >= 360.0) {
                ry = to_double(binary(op_kind::subtract, from_double(ry), full_turn));
            }
            ext80 position = from_double(ty);
            ext80 y_distance = from_double(y_step);
            ty = to_double(binary(op_kind::add, position, y_distance));
        }
        // The same sums the way the program forms them.
        ry = 0.0;
        ty = 0.0;
        for (int piece = 0; piece < 60 && ty <= length; ++piece) {
            ry = add_doubles(ry, angle_step);
            if (ry >= 360.0) {
                ry = to_double(binary(op_kind::subtract, from_double(ry), full_turn));
            }
            ty = add_doubles(ty, y_step);
        }
    }

    // add_doubles has a short path for normal doubles of one sign at most 63
    // binary places apart, below 2^1022. The pairs cover both sides of each
    // of those limits, opposite signs, zeros, subnormals and specials, and
    // sums where the rounding at 64 bits makes a tie at 53 bits that a single
    // rounding would not see.
    void sums_of_doubles() {
        for (int i = 0; i < 200000; ++i) {
            const int a_exponent = random_.percent(80)   ? random_.between(900, 1150)
                                   : random_.percent(50) ? random_.between(0, 80)
                                                         : random_.between(1990, 2047);
            const std::uint64_t a_fraction = pattern_bits(random_) >> 12;
            const bool a_negative = random_.percent(50);
            const int distance = random_.between(-70, 70);
            const int b_exponent = std::max(0, std::min(2047, a_exponent - distance));
            const std::uint64_t b_fraction = pattern_bits(random_) >> 12;
            const bool b_negative = random_.percent(20) ? !a_negative : a_negative;
            const double a = double_of(a_negative, a_exponent, a_fraction);
            const double b = double_of(b_negative, b_exponent, b_fraction);
            add_doubles(a, b);
        }
        // a + 2^(e-53) + 2^(e-53-k) for a of exponent e: a tie at 53 bits
        // after the rounding at 64 bits when k > 11, none before.
        for (int i = 0; i < 4000; ++i) {
            const int a_exponent = random_.between(1, 2046);
            const std::uint64_t a_fraction = random_.bits() >> 12;
            const bool negative = random_.percent(50);
            const double a = double_of(negative, a_exponent, a_fraction);
            const int k = random_.between(1, 52);
            const double tail = std::ldexp(1.0 + std::ldexp(1.0, -k), a_exponent - 1023 - 53);
            add_doubles(a, negative ? -tail : tail);
            add_doubles(negative ? -tail : tail, a);
        }
        for (double a : {0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                         0x1p1021, 0x1.fffffffffffffp1021, 0x1p1022, 1.0 / 0.0, 0.0 / 0.0}) {
            for (double b : {0.0, -0.0, 5e-324, 1.0, -1.0, 0x1p1021, 0x1p-1000, -0x1p1021}) {
                add_doubles(a, b);
                add_doubles(b, a);
            }
        }
    }

    static double double_of(bool negative, int biased_exponent, std::uint64_t fraction) {
        return double_from_bits((negative ? top_bit : 0) |
                                (static_cast<std::uint64_t>(biased_exponent) << 52) | fraction);
    }

    double random_length() {
        switch (random_.below(4)) {
            case 0:
                return static_cast<double>(random_.between(1, 100000)) / 1000.0;
            case 1:
                return static_cast<double>(random_.between(1, 100));
            case 2:
                return double_from_bits(random_.bits() & 0x7FEFFFFFFFFFFFFF);
            default:
                return -static_cast<double>(random_.between(1, 1000)) / 10.0;
        }
    }

    double random_twists() {
        switch (random_.below(4)) {
            case 0:
                return static_cast<double>(random_.between(-1000, 1000)) / 8.0;
            case 1:
                return double_from_bits(random_.bits() & 0x7FEFFFFFFFFFFFFF);
            case 2:
                return 1.0e305 * static_cast<double>(random_.between(1, 1797));  // x 360 > DBL_MAX
            default:
                return static_cast<double>(random_.between(1, 1000)) / 100.0;
        }
    }

    std::string random_digits(int count) {
        std::string digits;
        for (int i = 0; i < count; ++i) {
            digits += static_cast<char>('0' + random_.below(10));
        }
        return digits;
    }

    // Texts of every shape the conversion meets: blanks and other white
    // space in front, signs, leading zeros, one or two points, long
    // mantissas, the four exponent letters with or without digits, huge
    // exponents, and text after the number.
    void decimal_texts() {
        static const char* const prefixes[] = {"",   "",   "",   " ", "\t", "  \t", "\r\n ",
                                               "\n", "\f", "\v", "x", "-",  "+-",   "- "};
        static const char* const letters = "eEdDeExf";
        static const char* const suffixes[] = {"", "", "", " 12", "abc", ".5", "e3", "\r", "-"};
        for (int i = 0; i < 40000; ++i) {
            std::string text = prefixes[random_.below(sizeof prefixes / sizeof prefixes[0])];
            if (random_.percent(40)) {
                text += random_.percent(50) ? "-" : "+";
            }
            if (random_.percent(20)) {
                text += std::string(random_.between(1, 30), '0');
            }
            text += random_digits(random_.between(0, random_.percent(20) ? 60 : 20));
            if (random_.percent(60)) {
                text += '.';
                if (random_.percent(20)) {
                    text += std::string(random_.between(1, 40), '0');
                }
                text += random_digits(random_.between(0, random_.percent(20) ? 60 : 20));
            }
            if (random_.percent(5)) {
                text += "." + random_digits(3);
            }
            if (random_.percent(60)) {
                text += letters[random_.below(8)];
                if (random_.percent(50)) {
                    text += random_.percent(50) ? "-" : "+";
                }
                if (random_.percent(20)) {
                    text += std::string(random_.between(1, 30), '0');
                }
                int exponent_digits =
                    random_.percent(5) ? random_.between(10, 30) : random_.between(0, 3);
                text += random_digits(exponent_digits);
            }
            text += suffixes[random_.below(sizeof suffixes / sizeof suffixes[0])];
            parse(text);
        }
    }

    // Texts at and near the exact halfway points between neighbouring
    // doubles and between neighbouring extended values, on both sides, cut
    // before, at and after the 25th significant digit.
    void decimal_halfway_points() {
        for (int i = 0; i < 12000; ++i) {
            double d = halfway_base();
            std::uint64_t bits = bits_of(d);
            std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
            int biased = static_cast<int>(bits >> 52);
            decimal_expansion midpoint =
                biased == 0
                    ? expand_binary(fraction, -1074, true)
                    : expand_binary(fraction | (std::uint64_t{1} << 52), biased - 1075, true);
            texts_around(midpoint, 6);
            if (i % 3 == 0) {
                // Extended neighbours of the double halfway point, and their
                // own halfway points.
                ext80 half = ext_of_double(d);
                int exponent = biased_exponent(half) - ext_bias - 63;
                std::uint64_t significand = half.significand | (std::uint64_t{1} << 10);
                if (biased == 0) {
                    continue;
                }
                significand += random_.percent(50) ? 1 : -1;
                texts_around(expand_binary(significand, exponent, random_.percent(70)), 3);
            }
        }
        for (int i = 0; i < 8000; ++i) {
            int exponent = random_.between(-1140, 1030) - 63;
            std::uint64_t significand = top_bit | pattern_bits(random_);
            texts_around(expand_binary(significand, exponent, true), 4);
        }
    }

    // The extended value of a text is rounded over the whole extended range:
    // near its largest value (about 1.19e4932), its smallest normal (3.36e-4932)
    // and half its smallest subnormal (1.82e-4951), the double is infinite or
    // zero but the extended value must still be right.
    void decimal_texts_at_the_extended_limits() {
        for (int i = 0; i < 1500; ++i) {  // slow to read: big powers of five
            int point;
            switch (random_.below(3)) {
                case 0:
                    point = random_.between(4928, 4936);
                    break;
                case 1:
                    point = random_.between(-4935, -4928);
                    break;
                default:
                    point = random_.between(-4975, -4945);
                    break;
            }
            std::string digits = std::to_string(random_.between(1, 9));
            digits += random_digits(random_.between(0, 29));
            parse(format_decimal(random_.percent(30), digits, point));
        }
        // Exact halfway points: above the largest finite value, between
        // extended subnormals, and half of the smallest subnormal.
        texts_around(expand_binary(~std::uint64_t{0}, 16384 - 64, true), 8);
        texts_around(expand_binary(~std::uint64_t{0} - 1, 16384 - 64, true), 4);
        texts_around(expand_binary(0, -16445, true), 8);
        texts_around(expand_binary(top_bit, -16382 - 63, true), 4);
        for (int i = 0; i < 12; ++i) {
            int shift = random_.between(0, 63);
            texts_around(expand_binary(random_.bits() >> shift, -16445, true), 4);
        }
    }

    double halfway_base() {
        switch (random_.below(12)) {
            case 0:
                return 1.7976931348623157e308;  // halfway to overflow
            case 1:
                return 0.0;  // halfway to the smallest subnormal
            case 2:
                return double_from_bits(random_.between(1, 1000));
            case 3:
                return double_from_bits(0x0010000000000000 - random_.between(0, 1000));
            case 4:
                return double_from_bits(0x7FEFFFFFFFFFFFFF - random_.between(0, 1000));
            case 5:
            case 6:
                return double_from_bits(random_.bits() % 0x7FF0000000000000);
            default: {
                // Ordinary magnitudes, where answers are typed.
                auto exponent = static_cast<std::uint64_t>(random_.between(1023 - 40, 1023 + 60));
                return double_from_bits((exponent << 52) | (random_.bits() >> 12));
            }
        }
    }

    // `count` texts from the exact digits of a halfway point: cut at various
    // lengths (below the point), one unit of the 24th digit up or down, the
    // whole expansion, and variants of the 25th digit.
    void texts_around(const decimal_expansion& exact, int count) {
        for (int i = 0; i < count; ++i) {
            std::string digits = exact.digits;
            int point = exact.point;
            switch (random_.below(6)) {
                case 0:
                    break;
                case 1: {
                    static const int lengths[] = {17, 19, 21, 23, 24, 25, 26, 27, 30, 40};
                    digits = digits.substr(0, lengths[random_.below(10)]);
                    break;
                }
                case 2:
                case 3: {
                    digits = (digits + std::string(24, '0')).substr(0, 24);
                    bool up = random_.percent(50);
                    std::size_t k = digits.size();
                    while (k-- > 0) {
                        if (up ? digits[k] != '9' : digits[k] != '0') {
                            digits[k] = static_cast<char>(digits[k] + (up ? 1 : -1));
                            break;
                        }
                        digits[k] = up ? '0' : '9';
                    }
                    if (k == static_cast<std::size_t>(-1)) {
                        continue;  // all nines or all zeros: no neighbour of the same length
                    }
                    break;
                }
                default: {
                    static const char* const tails[] = {"", "0", "9", "000000001", "999999"};
                    char rounding_digit = static_cast<char>('0' + random_.between(3, 6));
                    const char* tail = tails[random_.below(5)];
                    digits = (digits + std::string(25, '0')).substr(0, 24) + rounding_digit + tail;
                    break;
                }
            }
            parse(format_decimal(random_.percent(30), digits, point));
        }
    }

    // 0.digits x 10^point written in one of the forms a user may type.
    std::string format_decimal(bool negative, const std::string& digits, int point) {
        std::string text = negative ? "-" : (random_.percent(10) ? "+" : "");
        const char letter = "eEdD"[random_.below(4)];
        int length = static_cast<int>(digits.size());
        switch (random_.below(4)) {
            case 0:
                return text + digits.substr(0, 1) + "." + digits.substr(1) + letter +
                       std::to_string(point - 1);
            case 1:
                return text + "." + digits + letter + std::to_string(point);
            case 2:
                return text + digits + letter + std::to_string(point - length);
            default:
                if (point <= 0 && point > -40) {
                    return text + "0." + std::string(-point, '0') + digits;
                }
                if (point > 0 && point < 60) {
                    std::string padded =
                        digits + std::string(point > length ? point - length : 0, '0');
                    return text + padded.substr(0, point) + "." + padded.substr(point);
                }
                return text + digits.substr(0, 1) + "." + digits.substr(1) + "e" +
                       std::to_string(point - 1);
        }
    }

    random_source random_;
    case_sink& sink_;
};

}  // namespace

void generate_cases(std::uint64_t seed, case_sink& sink) {
    generator(seed, sink).run();
}

}  // namespace numeric_test
