// The answer conversions: the decimal floating-point conversion of the length
// and twist answers, and the 16-bit integer conversion of the pieces answer.
// Expected values follow from the conversion rules and exact arithmetic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "numeric/numeric.h"
#include "test_support.h"

namespace {

using numeric::conversion_status;
using numeric_test::bits_of;
using numeric_test::hex;

struct decimal_case {
    const char* why;
    std::string text;
    double expected;  // the stored value when in range
    bool out_of_range = false;
};

constexpr bool out_of_range = true;

void check_decimal_cases(const std::vector<decimal_case>& cases) {
    for (const decimal_case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": \"" + c.text + "\"");
        numeric::decimal_result result = numeric::parse_decimal(c.text);
        if (c.out_of_range) {
            EXPECT_EQ(result.status, conversion_status::out_of_range);
            continue;
        }
        EXPECT_EQ(result.status, conversion_status::ok);
        EXPECT_EQ(hex(result.value), hex(c.expected))
            << "got " << result.value << ", want " << c.expected;
    }
}

TEST(ParseDecimal, ReadsTheNumberAtTheStartOfTheAnswer) {
    check_decimal_cases({
        {"exponent letter d", "1d1", 10.0},
        {"exponent letter D", "1D2", 100.0},
        {"exponent letter E", "1E5", 1e5},
        {"signed exponent after d", "1d+2", 100.0},
        {"signed exponent", "1e+2", 100.0},
        {"negative exponent", "1e-2", 0.01},
        {"plain decimal", "5.5", 5.5},
        {"negative", "-2.5", -2.5},
        {"point first", ".5", 0.5},
        {"point last", "5.", 5.0},
        {"plus and point first", "+.5", 0.5},
        {"point first with exponent", "-.5e1", -5.0},
        {"point last with exponent", "5.e1", 50.0},
        {"leading zeros", "007.50", 7.5},
        {"letters are not a number", "abc", 0.0},
        {"empty answer", "", 0.0},
        {"no infinity form", "inf", 0.0},
        {"no not-a-number form", "nan", 0.0},
        {"no hexadecimal form", "0x1p3", 0.0},
        {"a point alone", ".", 0.0},
        {"sign and point alone", "-.", 0.0},
        {"point and exponent without digits", ".e1", 0.0},
        {"exponent without mantissa", "e1", 0.0},
        {"two signs", "--1", 0.0},
        {"plus then minus", "+-1", 0.0},
        {"blank after the sign", "- 1", 0.0},
    });
}

TEST(ParseDecimal, EndsTheNumberAtTheFirstCharacterThatDoesNotFit) {
    check_decimal_cases({
        {"exponent sign without digits", "1e+", 1.0},
        {"exponent minus without digits", "1e-", 1.0},
        {"letter alone", "1e", 1.0},
        {"two exponent letters", "1ee2", 1.0},
        {"two exponent signs", "1e+-2", 1.0},
        {"blank inside the exponent", "1e 2", 1.0},
        {"blank before the exponent", "1 e2", 1.0},
        {"a point in the exponent ends it", "1e2.5", 100.0},
        {"a second point ends the number", "1.5.3", 1.5},
        {"two points in a row", "1..5", 1.0},
        {"two points first", "..5", 0.0},
        {"comma is no decimal point", "1,5", 1.0},
        {"text after the number", "12abc", 12.0},
    });
}

TEST(ParseDecimal, SkipsOnlyBlanksTabsCarriageReturnsAndLineFeeds) {
    check_decimal_cases({
        {"the four skipped characters", " \t\r\n2.5", 2.5},
        {"form feed is not skipped", "\f2.5", 0.0},
        {"vertical tab is not skipped", "\v2.5", 0.0},
        {"white space after the number", "2.5\f", 2.5},
    });
}

TEST(ParseDecimal, ZeroUnderflowAndOverflow) {
    check_decimal_cases({
        {"negative zero is stored as +0.0", "-0", 0.0},
        {"plus zero", "+0", 0.0},
        {"negative zero with exponent", "-0.0e5", 0.0},
        {"too small for a double", "1e-400", 0.0},
        {"negative and too small gives +0.0, not -0.0", "-1e-400", 0.0},
        {"negative underflow below the smallest subnormal", "-2.4e-324", 0.0},
        {"too large for a double", "1e400", 0.0, out_of_range},
        {"negative and too large", "-1e400", 0.0, out_of_range},
        {"largest power of ten in range", "1e308", 1e308},
        {"negative", "-1e308", -1e308},
        {"just beyond the double range", "2e308", 0.0, out_of_range},
        {"309 digits", "1" + std::string(308, '0'), 1e308},
        {"401 digits", "1" + std::string(400, '0'), 0.0, out_of_range},
        {"400 zeros after the point", "0." + std::string(400, '0') + "1", 0.0},
    });
}

TEST(ParseDecimal, LimitsOfTheDoubleRange) {
    check_decimal_cases({
        {"largest double", "1.7976931348623157e308", 1.7976931348623157e308},
        {"below the halfway point to 2^1024", "1.7976931348623158e308", 1.7976931348623157e308},
        {"above the halfway point to 2^1024", "1.7976931348623159e308", 0.0, out_of_range},
        // Below the halfway point by less than half an extended unit: the
        // extended value is the halfway point, whose tie goes to 2^1024.
        {"rounds to the halfway point in extended", "1.79769313486231580793728e308", 0.0,
         out_of_range},
        {"the same, negative", "-1.79769313486231580793728e308", 0.0, out_of_range},
        {"smallest normal", "2.2250738585072014e-308", 2.2250738585072014e-308},
        {"largest subnormal", "2.2250738585072009e-308", 2.225073858507201e-308},
        {"a subnormal", "1e-321", 1e-321},
        {"smallest subnormal", "4.9e-324", 5e-324},
        {"smallest subnormal, negative", "-4.9e-324", -5e-324},
        {"above half of the smallest subnormal", "2.5e-324", 5e-324},
        {"below half of the smallest subnormal", "2.4e-324", 0.0},
        {"just above half of the smallest subnormal", "2.4703282292062328e-324", 5e-324},
        {"just below half of the smallest subnormal", "2.4703282292062327e-324", 0.0},
        // Above 2^-1075 by far less than half an extended unit: the extended
        // value is exactly 2^-1075, which ties to the even 0.
        {"double rounding to zero", "2.47032822920623272088285e-324", 0.0},
    });
}

TEST(ParseDecimal, RoundsToExtendedFirstThenToDouble) {
    check_decimal_cases({
        // 1 + 2^-53 is halfway between 1 and the next double; this text lies
        // above it, but within half an extended unit, so the extended value
        // is the halfway point and the double ties to the even 1.0. A
        // single rounding to double would give 1.0000000000000002.
        {"halfway point reached in extended", "1.0000000000000001110224", 1.0},
        {"just below half an extended unit above it", "1.0000000000000001110765", 1.0},
        {"just above half an extended unit above it", "1.0000000000000001110766",
         1.0000000000000002},
    });
}

TEST(ParseDecimal, ExponentsOfAnyLength) {
    check_decimal_cases({
        {"leading zeros of the exponent", "1e0000000000000000000000000000005", 1e5},
        {"twenty exponent digits", "1e99999999999999999999", 0.0, out_of_range},
        {"twenty exponent digits, negative", "1e-99999999999999999999", 0.0},
        {"zero with a huge exponent is zero", "0e99999999999999999999", 0.0},
        // A 32- or 64-bit exponent counter would wrap to 1, 0 or -1.
        {"2^32 + 1 does not wrap", "1e4294967297", 0.0, out_of_range},
        {"2^32 does not wrap", "1e4294967296", 0.0, out_of_range},
        {"-(2^32 + 1) does not wrap", "1e-4294967297", 0.0},
        {"2^64 + 1 does not wrap", "1e18446744073709551617", 0.0, out_of_range},
        {"fraction zeros are no significant digits", "0.000000000000000000000000000001e30", 1.0},
        {"integer digits move the point", "100000000000000000000000000000000e-32", 1.0},
    });
}

struct extended_case {
    const char* why;
    std::string text;
    std::uint16_t sign_exponent;
    std::uint64_t significand;
    double expected;
};

TEST(ParseDecimal, Reads25SignificantDigitsAndRoundsHalfUpOnThe25th) {
    // Exact values rounded to 64 bits; each comment gives the number read.
    const std::vector<extended_case> cases = {
        {"24 nines and a 5 carry into a new digit: 10^25", "9999999999999999999999995", 0x4052,
         0x84595161401484A0, 1e25},
        {"the carry below 1: 1.0", "0.9999999999999999999999995", 0x3FFF, 0x8000000000000000, 1.0},
        {"the carry with an exponent: 10^24 x 10^-24", "9999999999999999999999995e-25", 0x3FFF,
         0x8000000000000000, 1.0},
        {"integer digits after the 25th still count: 10^29", "99999999999999999999999950000",
         0x405F, 0xA18F07D736B90BE5, 1e29},
        {"25th digit 4 rounds down: (10^24 - 1) x 100", "99999999999999999999999949", 0x4055,
         0xA56FA5B99019A5C8, 1e26},
        {"40 integer digits: 123456789012345678901235 x 10^16",
         "1234567890123456789012345678901234567890", 0x4080, 0xE832481D7036FCEE,
         1.2345678901234568e39},
        // 1 + 2^-64 lies halfway between 1 and 1 + 2^-63. The text is above
        // it, but digits after the 25th are ignored, not used as sticky
        // digits: 1.00000000000000000005421 is below the halfway point.
        {"digits after the 25th are dropped", "1.00000000000000000005421011", 0x3FFF,
         0x8000000000000000, 1.0},
        // The text is below the halfway point 1 + 47 x 2^-64; rounding half
        // up on its 25th digit lifts it above: 1.00000000000000000254788.
        {"half up on the 25th digit crosses an extended halfway point",
         "1.000000000000000002547875", 0x3FFF, 0x8000000000000018, 1.0},
    };
    for (const extended_case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": \"" + c.text + "\"");
        numeric::decimal_result result = numeric::parse_decimal(c.text);
        EXPECT_EQ(result.status, conversion_status::ok);
        EXPECT_EQ(hex(result.extended),
                  hex(numeric_test::make_ext(c.sign_exponent, c.significand)));
        EXPECT_EQ(hex(result.value), hex(c.expected));
    }
}

TEST(ParseDecimal, LongMantissasReadLikeTheir24DigitRounding) {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"1234567890123456789012345", "123456789012345678901235e1"},
        {"1234567890123456789012344999", "123456789012345678901234e4"},
        {"0.000000000000000000000000000001234567890123456789012345",
         "1.23456789012345678901235e-30"},
        {"-98765432109876543210987654321e-300", "-987654321098765432109877e-295"},
        {"9.99999999999999999999999499999e100", "9.99999999999999999999999e100"},
        {"3.14159265358979323846264338327950288", "3.14159265358979323846264"},
        {"2.718281828459045235360287471352662497757", "2.71828182845904523536029"},
    };
    for (const auto& [text, equivalent] : pairs) {
        SCOPED_TRACE("\"" + text + "\" reads as \"" + equivalent + "\"");
        numeric::decimal_result result = numeric::parse_decimal(text);
        numeric::decimal_result expected = numeric::parse_decimal(equivalent);
        EXPECT_EQ(result.status, expected.status);
        EXPECT_EQ(hex(result.extended), hex(expected.extended));
        EXPECT_EQ(hex(result.value), hex(expected.value));
    }
}

TEST(ParseDecimal, ExtendedValueOfATextTooSmallForADoubleIsKept) {
    numeric::decimal_result result = numeric::parse_decimal("-1e-400");
    EXPECT_EQ(bits_of(result.value), 0u);
    // -1e-400 is a normal extended value: rounded, exact to 64 bits.
    EXPECT_EQ(hex(result.extended), "BACE:95FE7E07C91EFAFA");
}

struct int16_case {
    const char* why;
    std::string text;
    std::int32_t expected;
    bool stopped_early;  // other text than blanks follows the number
    bool wrapped;        // the number typed is outside -32768..32767
};

TEST(ParseInt16, ReducesTheSignedValueModulo2ToThe16) {
    const std::vector<int16_case> cases = {
        {"the conversion stops at the point", "5.5", 5, true, false},
        {"negative", "-5", -5, false, false},
        {"plus sign", "+7", 7, false, false},
        {"blanks and tabs are skipped", " \t12", 12, false, false},
        {"a line feed is not skipped", "\n12", 0, true, false},
        {"a carriage return is not skipped", "\r12", 0, true, false},
        {"blank after the sign", "- 5", 0, true, false},
        {"no digits", "x", 0, true, false},
        {"empty answer", "", 0, false, false},
        {"two signs", "+-3", 0, true, false},
        {"leading zeros", "007", 7, false, false},
        {"exponents are not read", "1e3", 1, true, false},
        {"largest 16-bit value", "32767", 32767, false, false},
        {"smallest 16-bit value", "-32768", -32768, false, false},
        {"one above wraps to the smallest", "32768", -32768, false, true},
        {"one below wraps to the largest", "-32769", 32767, false, true},
        {"2^16 - 1 is -1", "65535", -1, false, true},
        {"2^16 is 0, the default", "65536", 0, false, true},
        {"-2^16 is 0", "-65536", 0, false, true},
        {"2 x 2^16 + 5", "131077", 5, false, true},
        {"2^32 + 5: no 32-bit wrap", "4294967301", 5, false, true},
        {"2^64 + 5: no 64-bit wrap", "18446744073709551621", 5, false, true},
        {"-(2^64 + 5)", "-18446744073709551621", -5, false, true},
        {"26 nines", "99999999999999999999999999", -1, false, true},
        {"30 digits", "123456789012345678901234567890", 2770, false, true},
        {"blanks after the number are no text", " 12 \t", 12, false, false},
        {"-32768 written with leading zeros", "-0032768", -32768, false, false},
        {"the text after a wrapped number", "70000 pieces", 4464, true, true},
        {"10^100 is a multiple of 2^16", "1" + std::string(100, '0'), 0, false, true},
    };
    for (const int16_case& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": \"" + c.text + "\"");
        const numeric::int16_result read = numeric::parse_int16(c.text);
        EXPECT_EQ(read.value, c.expected);
        EXPECT_EQ(read.stopped_early, c.stopped_early);
        EXPECT_EQ(read.wrapped, c.wrapped);
    }
}

}  // namespace
