// Writes the reference vector table from the x87 hardware: for each case the
// operands are put into `long double` bit for bit, the hardware computes, and
// the result's bits are written. The cases aim at the places where a software
// format goes wrong: the specials, sticky bits and cancellation, exact ties at
// 64 bits and at 53 bits, results in and out of both subnormal ranges, the
// overflow edges of double and extended, and decimal answers whose value is
// decided by the 25-digit rule or by the double rounding ext -> double.
#include "vector_generator.h"

#ifdef KORVELAN_HARDWARE_EXTENDED

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/x87_layout.h"
#include "decimal_reference.h"
#include "vector_table.h"

namespace vectors {

namespace {

using numeric::ext80;

constexpr std::uint64_t top_bit = std::uint64_t{1} << 63;
constexpr int bias = 16383;

using x87_layout::from_hardware;
using x87_layout::to_hardware;

// The x87 control word must say: 64-bit precision, round to nearest. Linux
// starts every process so; a table made otherwise would be wrong.
void require_x87_defaults() {
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    const unsigned precision = (control >> 8) & 3;
    const unsigned rounding = (control >> 10) & 3;
    if (precision != 3 || rounding != 0) {
        std::fprintf(stderr, "x87 control word %04x is not the default\n", control);
        std::abort();
    }
}

ext80 make(bool negative, int biased_exponent, std::uint64_t significand) {
    return ext80{significand, static_cast<std::uint16_t>((negative ? 0x8000 : 0) | biased_exponent)};
}

// splitmix64: small, fully specified, the same everywhere.
class random_bits {
  public:
    explicit random_bits(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform enough in [low, high] for picking cases.
    long long between(long long low, long long high) {
        return low + static_cast<long long>(next() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool coin() { return (next() & 1) != 0; }

  private:
    std::uint64_t state_;
};

ext80 random_normal(random_bits& rng, int low_exponent, int high_exponent) {
    const bool negative = rng.coin();
    const int exponent = static_cast<int>(rng.between(low_exponent, high_exponent));
    return make(negative, exponent, rng.next() | top_bit);
}

// A random sign for the given exponent and significand.
ext80 with_random_sign(random_bits& rng, int biased_exponent, std::uint64_t significand) {
    return make(rng.coin(), biased_exponent, significand);
}

// Random bits shifted right by a random count in [low, high].
std::uint64_t shifted_bits(random_bits& rng, int low, int high) {
    const std::uint64_t bits = rng.next();
    return bits >> rng.between(low, high);
}

ext80 random_subnormal(random_bits& rng) {
    const std::uint64_t significand = shifted_bits(rng, 1, 63);
    return make(rng.coin(), 0, significand == 0 ? 1 : significand);
}

std::vector<ext80> special_values() {
    return {
        make(false, 0, 0),                             // +0
        make(true, 0, 0),                              // -0
        make(false, 0x7FFF, top_bit),                  // +inf
        make(true, 0x7FFF, top_bit),                   // -inf
        make(false, 0x7FFF, top_bit | (top_bit >> 1)), // quiet NaN
        make(false, bias, top_bit),                    // 1
        make(true, bias, top_bit),                     // -1
        make(false, 0, 1),                             // smallest subnormal
        make(true, 0, ~top_bit),                       // largest subnormal, negative
        make(false, 1, top_bit),                       // smallest normal
        make(false, 0x7FFE, ~std::uint64_t{0}),        // largest finite
        make(true, 0x7FFE, ~std::uint64_t{0}),         // its negative
        make(false, bias, ~std::uint64_t{0}),          // just below 2
    };
}

class table_writer {
  public:
    void comment(const std::string& text) { out_ += "# " + text + "\n"; }

    void binary(const char* name, ext80 a, ext80 b) {
        const volatile long double x = to_hardware(a);
        const volatile long double y = to_hardware(b);
        long double r;
        if (std::strcmp(name, "add") == 0) {
            r = x + y;
        } else if (std::strcmp(name, "subtract") == 0) {
            r = x - y;
        } else if (std::strcmp(name, "multiply") == 0) {
            r = x * y;
        } else {
            r = x / y;
        }
        line({name, format_ext(a), format_ext(b), format_ext(from_hardware(r))});
    }

    void to_double(ext80 a) {
        const volatile long double x = to_hardware(a);
        const volatile double d = static_cast<double>(x);
        line({"to_double", format_ext(a), format_double(d)});
    }

    void from_double(double d) {
        const volatile double x = d;
        const volatile long double r = x;
        line({"from_double", format_double(d), format_ext(from_hardware(r))});
    }

    void from_int(std::int32_t i) {
        const volatile std::int32_t x = i;
        const volatile long double r = x;
        line({"from_int", format_int(i), format_ext(from_hardware(r))});
    }

    // The answer as the program must read it: the reference reading, then
    // strtold on its canonical text (exact decimal, rounded once to the
    // extended format), then the hardware rounding to double.
    void decimal(const std::string& text) {
        const reference::decimal_reading reading = reference::read_decimal(text);
        long double extended = 0.0L;
        if (reading.found) {
            extended = std::strtold(reference::canonical_text(reading).c_str(), nullptr);
        }
        const volatile long double x = extended;
        double value = static_cast<double>(x);
        const bool in_range = !std::isinf(value);
        if (value == 0.0) {
            value = 0.0;  // a negative zero or an underflow is stored as +0.0
        }
        line({"decimal", escape_text(text), format_ext(from_hardware(extended)),
              format_double(in_range ? value : 0.0), in_range ? "ok" : "out_of_range"});
    }

    const std::string& text() const { return out_; }

  private:
    void line(std::initializer_list<std::string> fields) {
        bool first = true;
        for (const auto& f : fields) {
            out_ += first ? "" : " ";
            out_ += f;
            first = false;
        }
        out_ += "\n";
    }

    std::string out_;
};

void binary_cases(table_writer& w, random_bits& rng, const char* op) {
    const std::vector<ext80> specials = special_values();
    for (ext80 a : specials) {
        for (ext80 b : specials) {
            w.binary(op, a, b);
        }
    }
    // Ordinary magnitudes, exponents close together: alignment, sticky bits.
    for (int i = 0; i < 120; ++i) {
        const int e = static_cast<int>(rng.between(bias - 200, bias + 200));
        const ext80 a = random_normal(rng, e, e);
        w.binary(op, a, random_normal(rng, e - 70, e + 70));
    }
    // Anywhere in the range: overflow and underflow of the result.
    for (int i = 0; i < 60; ++i) {
        const ext80 a = random_normal(rng, 1, 0x7FFE);
        w.binary(op, a, random_normal(rng, 1, 0x7FFE));
    }
    // Subnormal operands.
    for (int i = 0; i < 40; ++i) {
        const ext80 s = random_subnormal(rng);
        const ext80 other = rng.coin() ? random_subnormal(rng) : random_normal(rng, 1, 200);
        if (rng.coin()) {
            w.binary(op, s, other);
        } else {
            w.binary(op, other, s);
        }
    }
}

void add_subtract_cases(table_writer& w, random_bits& rng, const char* op) {
    binary_cases(w, rng, op);
    // Ties and near ties: the small operand sits at or around half an ulp.
    const std::uint64_t patterns[] = {top_bit, top_bit | (top_bit >> 1), top_bit | 1,
                                      ~std::uint64_t{0}, 0};
    for (int i = 0; i < 80; ++i) {
        const int e = static_cast<int>(rng.between(bias - 100, bias + 100));
        std::uint64_t pattern = patterns[rng.between(0, 4)];
        if (pattern == 0) {
            pattern = rng.next() | top_bit;
        }
        const ext80 a = random_normal(rng, e, e);
        const int distance = static_cast<int>(rng.between(62, 66));
        const ext80 b = with_random_sign(rng, e - distance, pattern);
        w.binary(op, a, b);
    }
    // Cancellation: equal exponents, significands that differ in a few bits.
    for (int i = 0; i < 30; ++i) {
        const int e = static_cast<int>(rng.between(2, 0x7FFD));
        const std::uint64_t s = rng.next() | top_bit;
        const int distance = static_cast<int>(rng.between(0, 1));
        const std::uint64_t flips = shifted_bits(rng, 30, 63);
        // Opposite signs for add, equal signs for subtract: the magnitudes cancel.
        const bool negative = std::strcmp(op, "add") == 0;
        w.binary(op, make(false, e, s), make(negative, e - distance, (s ^ flips) | top_bit));
    }
    // Sums that reach infinity or just stay below it.
    for (int i = 0; i < 20; ++i) {
        const ext80 a = make(false, 0x7FFE, ~std::uint64_t{0} - (rng.next() >> 40));
        const ext80 b = random_normal(rng, 0x7FFE - 66, 0x7FFE);
        w.binary(op, a, b);
    }
    // Around the smallest normal: differences that become subnormal.
    for (int i = 0; i < 20; ++i) {
        const ext80 a = random_normal(rng, 1, 3);
        const ext80 b = rng.coin() ? random_subnormal(rng) : random_normal(rng, 1, 3);
        // Opposite signs for add, equal signs for subtract: the magnitudes cancel.
        const bool a_negative = (a.sign_exponent & 0x8000) != 0;
        const bool b_negative = (std::strcmp(op, "add") == 0) != a_negative;
        w.binary(op, a, make(b_negative, b.sign_exponent & 0x7FFF, b.significand));
    }
}

void multiply_cases(table_writer& w, random_bits& rng) {
    binary_cases(w, rng, "multiply");
    // Short significands: the product has 65 or 66 bits, so ties are common.
    for (int i = 0; i < 60; ++i) {
        const std::uint64_t a = ((rng.next() >> 31) | 1 | (std::uint64_t{1} << 32)) << 31;
        const std::uint64_t b = ((rng.next() >> 31) | 1 | (std::uint64_t{1} << 32)) << 31;
        const int ea = static_cast<int>(rng.between(bias - 50, bias + 50));
        const int eb = static_cast<int>(rng.between(bias - 50, bias + 50));
        const ext80 x = with_random_sign(rng, ea, a);
        w.binary("multiply", x, with_random_sign(rng, eb, b));
    }
    // Products that land in the subnormal range or just above it.
    for (int i = 0; i < 60; ++i) {
        const int ea = static_cast<int>(rng.between(1, bias));
        const int target = static_cast<int>(rng.between(-70, 4));  // biased result exponent
        const int eb = target - ea + bias;
        if (eb < 1 || eb > 0x7FFE) {
            --i;
            continue;
        }
        const ext80 a = random_normal(rng, ea, ea);
        w.binary("multiply", a, random_normal(rng, eb, eb));
    }
    // Products at the top of the range.
    for (int i = 0; i < 30; ++i) {
        const int ea = static_cast<int>(rng.between(bias, 0x7FFE));
        const int eb = static_cast<int>(rng.between(0x7FFD, 0x7FFF)) - ea + bias;
        const ext80 a = random_normal(rng, ea, ea);
        w.binary("multiply", a, random_normal(rng, eb, eb));
    }
}

void divide_cases(table_writer& w, random_bits& rng) {
    binary_cases(w, rng, "divide");
    // Quotients that land in the subnormal range; a power-of-two divisor gives
    // exact ties there.
    for (int i = 0; i < 60; ++i) {
        const int ea = static_cast<int>(rng.between(1, 200));
        const int shift = static_cast<int>(rng.between(0, 70));
        const std::uint64_t divisor = rng.coin() ? top_bit : (rng.next() | top_bit);
        const ext80 a = random_normal(rng, ea, ea);
        w.binary("divide", a, with_random_sign(rng, bias + shift, divisor));
    }
    // Quotients at the top of the range.
    for (int i = 0; i < 30; ++i) {
        const int ea = static_cast<int>(rng.between(0x7FFE - 40, 0x7FFE));
        const int eb = static_cast<int>(rng.between(bias - 3, bias + 3));
        const ext80 a = random_normal(rng, ea, ea);
        w.binary("divide", a, random_normal(rng, eb, eb));
    }
    // Exact quotients: a = b * q for a short q.
    for (int i = 0; i < 30; ++i) {
        const volatile long double b =
            to_hardware(make(false, bias, (rng.next() >> 32 << 32) | top_bit));
        const volatile long double q = static_cast<long double>(rng.between(1, 1 << 20));
        const long double a = b * q;
        w.binary("divide", from_hardware(a), from_hardware(b));
    }
}

void to_double_cases(table_writer& w, random_bits& rng) {
    for (ext80 a : special_values()) {
        w.to_double(a);
    }
    // Ordinary values of the double range.
    for (int i = 0; i < 100; ++i) {
        w.to_double(random_normal(rng, bias - 1022, bias + 1023));
    }
    // Exact ties at 53 bits (low 11 bits 10000000000) and their neighbours.
    const std::uint64_t tails[] = {0x400, 0x3FF, 0x401, 0x400, 0x7FF, 0x000};
    for (int i = 0; i < 150; ++i) {
        const std::uint64_t s = ((rng.next() | top_bit) & ~std::uint64_t{0x7FF}) | tails[i % 6];
        const int exponent = static_cast<int>(rng.between(bias - 1022, bias + 1023));
        w.to_double(with_random_sign(rng, exponent, s));
    }
    // The top of the double range: the largest double, the tie above it that
    // rounds to infinity, and values beyond.
    const std::uint64_t top_patterns[] = {0xFFFFFFFFFFFFF800, 0xFFFFFFFFFFFFFBFF, 0xFFFFFFFFFFFFFC00,
                                          0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFF400, 0xFFFFFFFFFFFFF401};
    for (std::uint64_t s : top_patterns) {
        w.to_double(make(false, bias + 1023, s));
        w.to_double(make(true, bias + 1023, s));
    }
    for (int i = 0; i < 20; ++i) {
        w.to_double(random_normal(rng, bias + 1024, 0x7FFE));
    }
    // The double subnormal range, random and at exact ties.
    for (int i = 0; i < 80; ++i) {
        w.to_double(random_normal(rng, bias - 1076, bias - 1022));
    }
    for (int i = 0; i < 60; ++i) {
        const std::uint64_t bits = i < 2 ? static_cast<std::uint64_t>(i)
                                         : shifted_bits(rng, 12, 63);
        const volatile long double d = static_cast<long double>(bits_double(bits));
        const volatile long double half = std::ldexp(1.0L, -1075);
        const long double tie = d + half;  // exact in the extended format
        w.to_double(from_hardware(rng.coin() ? tie : -tie));
    }
    // Far below the double range: zero of the right sign.
    for (int i = 0; i < 20; ++i) {
        w.to_double(rng.coin() ? random_subnormal(rng) : random_normal(rng, 1, bias - 1080));
    }
}

void from_double_cases(table_writer& w, random_bits& rng) {
    const double specials[] = {0.0, -0.0, INFINITY, -INFINITY, 1.0, -1.0, DBL_MIN, -DBL_MIN,
                               DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, -DBL_TRUE_MIN,
                               bits_double(0x000FFFFFFFFFFFFF),
                               bits_double(0x7FF8000000000000),
                               bits_double(0xFFF8000000000001),
                               bits_double(0x7FFFFFFFFFFFFFFF)};
    for (double d : specials) {
        w.from_double(d);
    }
    for (int i = 0; i < 150; ++i) {
        std::uint64_t bits = rng.next();
        if ((bits & 0x7FF0000000000000) == 0x7FF0000000000000) {
            bits |= 0x0008000000000000;  // quiet NaNs only: the hardware quiets signalling ones
        }
        w.from_double(bits_double(bits));
    }
    for (int i = 0; i < 50; ++i) {
        const std::uint64_t magnitude = shifted_bits(rng, 12, 63);
        const std::uint64_t bits = magnitude | (rng.coin() ? top_bit : 0);
        w.from_double(bits_double(bits));
    }
}

void from_int_cases(table_writer& w, random_bits& rng) {
    const std::int32_t specials[] = {0, 1, -1, INT32_MAX, INT32_MIN, INT32_MIN + 1, 49, -49};
    for (std::int32_t i : specials) {
        w.from_int(i);
    }
    for (int k = 0; k < 31; ++k) {
        w.from_int(static_cast<std::int32_t>(1u << k));
        w.from_int(-static_cast<std::int32_t>(1u << k));
    }
    for (int i = 0; i < 100; ++i) {
        w.from_int(static_cast<std::int32_t>(static_cast<std::uint32_t>(rng.next())));
    }
}

std::string to_decimal(unsigned __int128 value) {
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return digits;
}

// value / 2^k written exactly: value * 5^k with the point k digits from the right.
std::string exact_quotient(unsigned __int128 value, int k) {
    for (int i = 0; i < k; ++i) {
        value *= 5;
    }
    std::string digits = to_decimal(value);
    if (k == 0) {
        return digits;
    }
    while (static_cast<int>(digits.size()) <= k) {
        digits.insert(digits.begin(), '0');
    }
    digits.insert(digits.end() - k, '.');
    return digits;
}

std::string random_digits(random_bits& rng, int count) {
    std::string digits;
    for (int i = 0; i < count; ++i) {
        digits += static_cast<char>('0' + rng.between(i == 0 ? 1 : 0, 9));
    }
    return digits;
}

// A decimal text in one of the accepted spellings.
std::string spell(random_bits& rng, const std::string& digits, long long exponent) {
    std::string text = rng.between(0, 3) == 0 ? "-" : (rng.between(0, 5) == 0 ? "+" : "");
    const long long point = rng.between(0, static_cast<long long>(digits.size()));
    text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
    exponent -= static_cast<long long>(digits.size()) - point;
    const char letters[] = {'e', 'E', 'd', 'D'};
    text += letters[rng.between(0, 3)];
    text += std::to_string(exponent);
    return text;
}

void decimal_cases(table_writer& w, random_bits& rng) {
    // The shape of a number: what starts it, what ends it.
    const char* grammar[] = {
        "", "abc", "1", "-1", "+1", "  1.5", "\t-2", "\r\n7", " \t\r\n+8e1", ".5", "5.", ".",
        "-.", "+", "-", "1e+", "1e", "1e-", "1d2", "1D-2", "1E+02x", "1e+2", ".e1", "e5",
        "-0", "+0.000", "-0.0e-5", "0e999999999", "00000.000001", "1..2", "1.2.3", "--1",
        "+-1", " 1 2", "1 e5", "inf", "nan", "-infinity", "0x10", "1,5", "1_000", "12abc",
        "\v1", "\f1", "1.e3", "0.e0", "00", "007.50", "1e0000000000000000000003",
        "1e-0000000000000000000000000003", "5e-1d", "2.5e1.5", "3d+", "4E-x",
        "1e99999999999999999999999999", "1e-99999999999999999999999999", "\x1a" "1",
        "1\x1a", "\xff" "1", "1\xff",
    };
    for (const char* text : grammar) {
        w.decimal(text);
    }
    // The edges of double and extended.
    const char* edges[] = {
        "20", "20.0", "1.0005", "0.1", "0.2", "0.3", "1e23", "8.589973e9", "2.5", "0.625",
        "4.9406564584124654e-324", "4.9406564584124654e-325", "2.4703282292062327e-324",
        "2.4703282292062328e-324", "2.47032822920623272088284e-324",
        "2.2250738585072014e-308", "2.2250738585072011e-308", "2.2250738585072009e-308",
        "1.7976931348623157e308", "1.7976931348623158e308", "1.7976931348623159e308",
        "1.797693134862315807937289e308", "1.797693134862315807937290e308",
        "1.797693134862315708145274e308", "-1.7976931348623159e308", "1e308", "1e309",
        "-1e309", "1e400", "1e-400", "-1e-400", "1.18973149535723176502e4932",
        "1.18973149535723176508e4932", "1.2e4932", "1e4933", "1e5000", "-1e5000",
        "3.64519953188247460253e-4951", "3.645199531882474602528e-4951", "1.8e-4951",
        "1.82259976594123730126e-4951", "1.82259976594123730127e-4951", "1e-4951",
        "1e-4952", "3.36210314311209350626e-4932", "1e-4940", "123456789012345678901234",
        "1234567890123456789012345", "12345678901234567890123456789", ".000000000000000000000000000001",
        "9999999999999999999999994", "9999999999999999999999995", "99999999999999999999999950000",
        "0.9999999999999999999999995", "1.000000000000000000000000500", "1.000000000000000000000000499",
        "-9.99999999999999999999999999e-1"};
    for (const char* text : edges) {
        w.decimal(text);
    }
    // Ties at 64 bits: odd integers between 2^64 and 2^65, also divided by a
    // small power of two (still exact with at most 24 digits).
    const unsigned __int128 two64 = static_cast<unsigned __int128>(1) << 64;
    for (int i = 0; i < 60; ++i) {
        const unsigned __int128 odd = two64 + ((rng.next() | 1) & ~top_bit);
        w.decimal(exact_quotient(odd, static_cast<int>(i % 5)));
    }
    w.decimal(to_decimal(two64 + 1));
    w.decimal(to_decimal(two64 + 3));
    w.decimal(to_decimal((two64 << 1) - 1));
    // Ties at 53 bits that the extended format holds exactly: the second
    // rounding decides, to even.
    const std::uint64_t two53 = std::uint64_t{1} << 53;
    for (int i = 0; i < 60; ++i) {
        const std::uint64_t odd = two53 + ((rng.next() >> 11) | 1);
        w.decimal(exact_quotient(odd, static_cast<int>(i % 8)));
    }
    // Near the midpoints between neighbouring doubles, written with 24
    // digits: rounding first to 64 bits can land exactly on the midpoint.
    for (int i = 0; i < 160; ++i) {
        std::uint64_t bits = rng.next() & 0x7FFFFFFFFFFFFFFF;
        if (i % 4 == 3) {
            bits >>= rng.between(12, 52);  // subnormal doubles
        }
        if ((bits >> 52) >= 0x7FE) {
            bits >>= 1;
        }
        const long double d = bits_double(bits);
        const long double next = std::nextafter(bits_double(bits), INFINITY);
        const volatile long double middle = d + (next - d) / 2;  // exact
        const long double nudged = middle + (middle * std::ldexp(1.0L, -64)) *
                                                static_cast<long double>(rng.between(-2, 2));
        char text[64];
        std::snprintf(text, sizeof text, "%.*Le", static_cast<int>(rng.between(20, 23)), nudged);
        w.decimal(text);
    }
    // Random short decimals over the ranges of interest.
    const long long ranges[][2] = {{-20, 20}, {-330, 310}, {-4960, 4940}};
    for (const auto& range : ranges) {
        for (int i = 0; i < 100; ++i) {
            const int count = static_cast<int>(rng.between(1, 24));
            const std::string digits = random_digits(rng, count);
            const long long exponent = rng.between(range[0], range[1]);
            w.decimal(spell(rng, digits, exponent));
        }
    }
    // Long decimals: the 25-digit rule, round up or down on the 25th digit,
    // ignored digits after it, integer digits that still move the point.
    for (int i = 0; i < 150; ++i) {
        std::string digits = random_digits(rng, static_cast<int>(rng.between(25, 60)));
        if (i % 3 == 0) {
            digits[24] = static_cast<char>('4' + rng.between(0, 1));
        }
        if (i % 5 == 0) {
            digits.replace(0, 24, std::string(24, '9'));
        }
        std::string text = std::string(static_cast<std::size_t>(rng.between(0, 3)), '0') + digits;
        text = spell(rng, text, rng.between(-340, 320));
        w.decimal(text);
    }
    // Correctly rounded decimal images of extended values, 15 to 30 digits.
    for (int i = 0; i < 150; ++i) {
        const ext80 x = random_normal(rng, bias - 1100, bias + 1100);
        char text[80];
        std::snprintf(text, sizeof text, "%.*Le", static_cast<int>(rng.between(14, 29)),
                      to_hardware(x));
        w.decimal(text);
    }
}

}  // namespace

std::string generate_vector_table() {
    require_x87_defaults();
    table_writer w;
    w.comment("Reference results of the 80-bit extended format (64-bit significand, round to");
    w.comment("nearest even), computed by the x87 hardware and glibc's strtold on x86-64 by");
    w.comment("tests/vectors/generate_vectors; vectors_tests replays them against the");
    w.comment("software format on every platform. Do not edit: regenerate with");
    w.comment("  build/tests/vectors/generate_vectors > tests/vectors/ext80_vectors.txt");
    w.comment("ext80: SSSS:MMMMMMMMMMMMMMMM (sign and biased exponent : significand);");
    w.comment("double: IEEE bits; int32: two's complement; text: \\xNN for bytes outside");
    w.comment("'!'..'~' and for the backslash, \\x alone for the empty answer.");
    random_bits rng(20240229);
    from_double_cases(w, rng);
    from_int_cases(w, rng);
    add_subtract_cases(w, rng, "add");
    add_subtract_cases(w, rng, "subtract");
    multiply_cases(w, rng);
    divide_cases(w, rng);
    to_double_cases(w, rng);
    decimal_cases(w, rng);
    return w.text();
}

}  // namespace vectors

#endif  // KORVELAN_HARDWARE_EXTENDED
