// Fuzz target: the two answer conversions on arbitrary bytes, each checked
// against a reference inside the target.
// - parse_decimal: the number is read again by the plain reading of
//   tests/vectors/decimal_reference.h (25-digit rule included), rounded by
//   GNU MPFR at 64 bits with the extended exponent range and subnormals, then
//   to double; on x86-64 also by strtold. Status, stored double and extended
//   bits must all agree.
// - parse_int16: the digits reduced modulo 2^16 by plain arithmetic.
// A disagreement prints the input and both results, then aborts.
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include <mpfr.h>

#include "../vectors/decimal_reference.h"
#include "../vectors/vector_table.h"
#include "numeric/numeric.h"

namespace {

using numeric::ext80;

void print_input(std::string_view text) {
    std::fprintf(stderr, "input (%zu bytes): %s\n", text.size(), vectors::escape_text(text).c_str());
}

[[noreturn]] void disagree(std::string_view text, const char* what, const std::string& expected,
                           const std::string& got) {
    print_input(text);
    std::fprintf(stderr, "%s: expected %s, got %s\n", what, expected.c_str(), got.c_str());
    std::abort();
}

std::string describe(const numeric::decimal_result& r) {
    return std::string(r.status == numeric::conversion_status::ok ? "ok " : "out_of_range ") +
           vectors::format_double(r.value) + " " + vectors::format_ext(r.extended);
}

// MPFR at the extended format's precision and exponent range: the smallest
// subnormal is 2^-16445 = 0.5 * 2^-16444, the largest finite value lies just
// below 2^16384.
class mpfr_extended {
  public:
    mpfr_extended() {
        mpfr_set_emin(-16444);
        mpfr_set_emax(16384);
        mpfr_init2(x_, 64);
        mpz_init(significand_);
    }
    ~mpfr_extended() {
        mpfr_clear(x_);
        mpz_clear(significand_);
    }

    // Rounds the exact value of a canonical decimal text once, to nearest even.
    ext80 round(const std::string& canonical) {
        int inexact = mpfr_strtofr(x_, canonical.c_str(), nullptr, 10, MPFR_RNDN);
        mpfr_subnormalize(x_, inexact, MPFR_RNDN);
        const std::uint16_t sign = mpfr_signbit(x_) ? 0x8000 : 0;
        if (mpfr_zero_p(x_)) {
            return ext80{0, sign};
        }
        if (mpfr_inf_p(x_)) {
            return ext80{std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign | 0x7FFF)};
        }
        // x = z * 2^e with z of exactly 64 bits.
        const long e = mpfr_get_z_2exp(significand_, x_);
        mpz_abs(significand_, significand_);
        std::uint64_t z = 0;
        mpz_export(&z, nullptr, -1, sizeof z, 0, 0, significand_);
        const long biased = e + 63 + 16383;
        if (biased >= 1) {
            return ext80{z, static_cast<std::uint16_t>(sign | biased)};
        }
        return ext80{z >> (1 - biased), sign};  // subnormal: the shifted-out bits are zero
    }

    // The stored double: the 64-bit value rounded to double.
    double to_double() const { return mpfr_get_d(x_, MPFR_RNDN); }

  private:
    mpfr_t x_;
    mpz_t significand_;
};

// Exponents beyond +-10^6 decide nothing more (at most 25 digits stand before
// them) and only cost MPFR time.
std::string bounded_canonical(reference::decimal_reading reading) {
    if (reading.exponent > 1000000) {
        reading.exponent = 1000000;
    } else if (reading.exponent < -1000000) {
        reading.exponent = -1000000;
    }
    return reference::canonical_text(reading);
}

void check_decimal(std::string_view text) {
    static mpfr_extended mpfr;
    const numeric::decimal_result got = numeric::parse_decimal(text);
    const reference::decimal_reading reading = reference::read_decimal(text);

    numeric::decimal_result expected;  // no number: ok, +0.0, +0
    if (reading.found) {
        const std::string canonical = bounded_canonical(reading);
        expected.extended = mpfr.round(canonical);
        const double value = mpfr.to_double();
        if (std::isinf(value)) {
            expected.status = numeric::conversion_status::out_of_range;
        } else {
            expected.value = value == 0.0 ? 0.0 : value;
        }
#if LDBL_MANT_DIG == 64
        // Second oracle on x86: glibc's strtold is correctly rounded too.
        const long double hardware = std::strtold(canonical.c_str(), nullptr);
        unsigned char bytes[sizeof(long double)];
        std::memcpy(bytes, &hardware, sizeof hardware);
        ext80 from_strtold;
        std::memcpy(&from_strtold.significand, bytes, 8);
        std::memcpy(&from_strtold.sign_exponent, bytes + 8, 2);
        if (from_strtold != got.extended) {
            disagree(text, "parse_decimal against strtold", vectors::format_ext(from_strtold),
                     vectors::format_ext(got.extended));
        }
#endif
    }
    const bool same =
        got.status == expected.status && got.extended == expected.extended &&
        (got.status != numeric::conversion_status::ok ||
         vectors::double_bits(got.value) == vectors::double_bits(expected.value));
    if (!same) {
        disagree(text, "parse_decimal against MPFR", describe(expected), describe(got));
    }
}

// Blanks and tabs, a sign, digits: the value modulo 2^16 as a signed 16-bit number.
std::int32_t reference_int16(std::string_view text) {
    std::size_t i = text.find_first_not_of(" \t");
    if (i == std::string_view::npos) {
        return 0;
    }
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-') {
        ++i;
    }
    long long remainder = 0;  // of the digits read so far, modulo 65536
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        remainder = (remainder * 10 + (text[i] - '0')) % 65536;
    }
    long long value = negative ? (65536 - remainder) % 65536 : remainder;
    return static_cast<std::int32_t>(value >= 32768 ? value - 65536 : value);
}

void check_int16(std::string_view text) {
    const std::int32_t got = numeric::parse_int16(text).value;
    const std::int32_t expected = reference_int16(text);
    if (got != expected) {
        disagree(text, "parse_int16", std::to_string(expected), std::to_string(got));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    check_decimal(text);
    check_int16(text);
    return 0;
}
