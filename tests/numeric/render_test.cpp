// The "%.2lf"/"%.3lf" rendering of the scene file's numbers: 16 significant
// digits first, then cut and rounded half up with carry. Expected texts are
// worked out from that rule on the exact binary values.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "numeric/numeric.h"
#include "test_support.h"

namespace {

using numeric_test::double_from_bits;

// One row of the tables below. The expected text is a std::string and not a character pointer
// because some rows build it at run time with zeros(). The value is the double nearest to the
// written literal, so the expected text follows from that binary value and not from the decimal
// digits in the source.
struct render_case {
    const char* why;
    double value;
    int decimals;
    std::string expected;
};

// Fills the integer places after the 16th significant digit, which print as 0. DBL_MAX has 309
// integer digits: 16 are significant, so its rows add zeros(293).
std::string zeros(std::size_t count) {
    return std::string(count, '0');
}

// Each row follows two roundings in sequence. 359.99999999999983 becomes 359.9999999999998 at 16
// digits, and the cut to three decimals then carries through to 360.000. For 2/3 with 17 decimals
// the 16 digits end at the 16th decimal, so the 17th is a filled-in 0.
TEST(RenderFixed, RoundsSixteenDigitsThenHalfUp) {
    const std::vector<render_case> cases = {
        {"an exact half rounds up", 0.625, 2, "0.63"},
        {"an exact half at three decimals", 0.0625, 3, "0.063"},
        // 1.0005 is 1.000499999999999989... in binary; 16 digits say 1.000500...
        {"binary value just below the half", 1.0005, 3, "1.001"},
        {"0.015 is below the half in binary", 0.015, 2, "0.02"},
        {"0.005 is above the half in binary", 0.005, 2, "0.01"},
        // 9.9995 is 9.99949999999999938...: its 16 digits are 9.999499999999999.
        {"the 16 digits decide, not the typed text", 9.9995, 3, "9.999"},
        {"carry into the integer digits", 0.9996, 3, "1.000"},
        {"carry through all digits", 999.9995, 3, "1000.000"},
        {"carry at two decimals", 99.995, 2, "100.00"},
        {"no integer digits print a single 0", 0.4, 3, "0.400"},
        {"plain value", 20.0, 3, "20.000"},
        {"the default job's angle step", 7.346938775510204, 3, "7.347"},
        {"the default job's y step", 0.40816326530612246, 3, "0.408"},
        {"an angle just below 360", 359.99999999999983, 3, "360.000"},
        {"a scale of 5", 5.0, 2, "5.00"},
        {"digits after the 16th are not printed", 1e15 + 0.25, 3, "1000000000000000.000"},
        {"17 decimals of 0.1", 0.1, 17, "0.10000000000000000"},
        {"17 decimals of 2/3", 2.0 / 3.0, 17, "0.66666666666666660"},
        {"17 decimals of 0.0625", 0.0625, 17, "0.06250000000000000"},
        {"three decimals of 2/3", 2.0 / 3.0, 3, "0.667"},
        {"twelve integer digits", 123456789012.3456, 3, "123456789012.346"},
        {"fourteen integer digits", 12345678901234.56, 2, "12345678901234.56"},
        {"19 integer digits: zeros after the 16th", 1234567890123456789.0, 2,
         "1234567890123457000.00"},
        {"no exponent form", 1e16, 3, "10000000000000000.000"},
        {"1e300 prints all its integer digits", 1e300, 3, "1" + zeros(300) + ".000"},
        {"huge value rounded at the 16th digit", 1.2345678901234567e300, 3,
         "1234567890123457" + zeros(285) + ".000"},
        {"largest double", DBL_MAX, 3, "1797693134862316" + zeros(293) + ".000"},
    };
    for (const render_case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + numeric_test::hex(c.value) + " with " +
                     std::to_string(c.decimals) + " decimals");
        // A failed EXPECT lets the loop go on, so one run reports each wrong row, and the trace
        // above tells them apart.
        EXPECT_EQ(numeric::render_fixed(c.value, c.decimals), c.expected);
    }
}

// The minus sign comes from the value before rounding: -0.0004 keeps it although its printed
// digits are all 0, while -0.0 prints none. Halves round by magnitude, so -0.0005 gives -0.001,
// the mirror image of the positive case.
TEST(RenderFixed, SignsOfNegativeValuesAndZeros) {
    const std::vector<render_case> cases = {
        {"a tiny negative keeps its minus", -0.0004, 3, "-0.000"},
        {"negative zero prints unsigned", -0.0, 3, "0.000"},
        {"zero", 0.0, 2, "0.00"},
        {"half up is away from zero", -0.0005, 3, "-0.001"},
        {"negative with binary value below the half", -1.0005, 3, "-1.001"},
        {"negative carry", -999.9995, 3, "-1000.000"},
        {"negative scale", -2.5, 2, "-2.50"},
        {"smallest subnormal", 5e-324, 3, "0.000"},
        {"smallest subnormal, negative", -5e-324, 3, "-0.000"},
        {"most negative double", -DBL_MAX, 3, "-1797693134862316" + zeros(293) + ".000"},
    };
    for (const render_case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + numeric_test::hex(c.value) + " with " +
                     std::to_string(c.decimals) + " decimals");
        EXPECT_EQ(numeric::render_fixed(c.value, c.decimals), c.expected);
    }
}

TEST(RenderFixed, ScaleOfThePieceShapeDividesInExtended) {
    // The length / 4 of the quadric declaration: 2.5 gives 0.625, shown 0.63.
    double scale =
        numeric::to_double(numeric::divide(numeric::from_double(2.5), numeric::from_double(4.0)));
    // 0.625 is exact in binary, so this is a true tie: half up gives 0.63, where half to even
    // would give 0.62.
    EXPECT_EQ(numeric::render_fixed(scale, 2), "0.63");
    double negative =
        numeric::to_double(numeric::divide(numeric::from_double(-10.0), numeric::from_double(4.0)));
    EXPECT_EQ(numeric::render_fixed(negative, 2), "-2.50");
}

TEST(RenderFixed, LongestTextFitsTheStatedBoundAndNoByteMoreIsWritten) {
    // A sign, 309 integer digits, the point and the largest number of decimals.
    char buffer[numeric::max_rendered_length + 16];
    // '#' occurs in no rendered number, so a byte that changes shows a write. The 16 spare bytes
    // keep a short overrun inside the array, where the loop below can see it.
    std::memset(buffer, '#', sizeof buffer);
    // This overload writes into the caller's buffer and returns the length. It must add no
    // terminating null: the byte at index length is among those checked below.
    std::size_t length = numeric::render_fixed(-DBL_MAX, numeric::max_decimals, buffer);
    EXPECT_EQ(length, numeric::max_rendered_length);
    EXPECT_EQ(std::string(buffer, length),
              "-1797693134862316" + zeros(293) + "." + zeros(numeric::max_decimals));
    for (std::size_t i = length; i < sizeof buffer; ++i) {
        ASSERT_EQ(buffer[i], '#') << "byte " << i << " written";
    }
}

// Random values against the rule worked out on the exact decimal expansion
// of each double. Where the remainder after 16 digits is within a thousandth
// of one half, either direction is allowed.
TEST(RenderFixed, AgreesWithTheRuleOnRandomValues) {
    const std::uint64_t seed = 0x72656E646572;  // fixed: the run is reproducible
    std::mt19937_64 random(seed);
    int checked = 0;
    std::vector<std::string> failures;
    // Passes when the text equals any of the texts the reference allows, since near a half there
    // may be more than one. Mismatches are collected and not asserted on the spot, so a broad
    // error yields ten samples and not thousands of messages.
    auto check = [&](double value, int decimals) {
        std::vector<std::string> allowed = numeric_test::reference_render(value, decimals);
        std::string text = numeric::render_fixed(value, decimals);
        ++checked;
        bool found = false;
        for (const std::string& a : allowed) {
            found = found || a == text;
        }
        if (!found && failures.size() < 10) {
            failures.push_back(numeric_test::hex(value) + " with " + std::to_string(decimals) +
                               " decimals: got " + text + ", want " + allowed.front());
        }
    };
    for (int i = 0; i < 20000; ++i) {
        // Any finite double.
        std::uint64_t bits = random();
        // Random bits spread over the whole exponent range, so very large and very small values
        // are common here. Infinities and NaNs are skipped, so this loop may check fewer than
        // 20000 values.
        double value = double_from_bits(bits);
        if (std::isfinite(value)) {
            check(value, 2 + static_cast<int>(bits & 1));
        }
    }
    for (int i = 0; i < 60000; ++i) {
        // Values near a half of the last printed decimal, in the sizes a
        // scene uses and up to where the 16th digit is printed.
        std::uint64_t draw = random();
        int decimals = 2 + static_cast<int>(draw & 1);
        double unit = decimals == 2 ? 0.01 : 0.001;
        double whole = static_cast<double>((draw >> 8) % 2000000) - 1000000.0;
        double scale = static_cast<double>(std::uint64_t{1} << ((draw >> 1) % 40));
        // With whole 5, scale 1 and two decimals this is 0.05 + 0.005 = 0.055, a half of the last
        // decimal; whole -5 gives -0.045, a half as well.
        double value = whole * scale * unit + unit / 2.0;
        std::uint64_t nudge = (draw >> 56) % 5;
        // Moves the value by -2 to +2 neighbouring doubles. The magnitude is never much below half
        // a unit, so the step on the bit pattern cannot reach zero or flip the sign.
        value = double_from_bits(numeric_test::bits_of(value) + nudge - 2);
        check(value, decimals);
    }
    for (int i = 0; i < 20000; ++i) {
        // Every number of decimals the renderer offers.
        double value = double_from_bits(random());
        // The exponent runs from -40 to 39. Separate statements fix the order of the draws, which
        // the reproducible sequence depends on.
        int exponent = static_cast<int>(random() % 80) - 40;
        int decimals = 1 + static_cast<int>(random() % numeric::max_decimals);
        int ignored;
        value = std::isfinite(value) ? std::ldexp(std::frexp(value, &ignored), exponent) : 1.5;
        check(value, decimals);
    }
    EXPECT_TRUE(failures.empty()) << "seed 0x" << std::hex << seed << std::dec << ", " << checked
                                  << " values checked; first mismatches:\n"
                                  << [&] {
                                         std::string all;
                                         for (const std::string& f : failures) {
                                             all += "  " + f + "\n";
                                         }
                                         return all;
                                     }();
}

}  // namespace
