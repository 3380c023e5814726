// render_fixed tries two speed paths before the exact one: the direct cut
// (render_by_direct_cut) and the 16 digits in integers (render_in_integers),
// then std::to_chars (render_with_to_chars). Wherever a speed path answers,
// its text must be the exact path's, byte for byte: these checks hold each
// of the two against it on the values where they could part (exact halves
// at the 16th digit, halves at the last decimal, carries, powers of ten,
// signs, zeros) and on the numbers a scene file is made of.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "numeric/numeric.h"
#include "numeric/render_engines.h"
#include "test_support.h"

namespace {

using numeric_test::hex;

using speed_path = std::optional<std::size_t> (*)(double, int, char*);

// Compares both speed paths with the exact path on every value handed to
// it; counts where each answered and keeps the first mismatches.
class path_comparison {
  public:
    // Returns whether the integer path answered.
    bool check(double value, int decimals) {
        char exact[numeric::max_rendered_length + 1];
        const std::string exact_text(exact,
                                     numeric::detail::render_with_to_chars(value, decimals, exact));
        ++values_;
        if (compare("direct cut", numeric::detail::render_by_direct_cut, value, decimals,
                    exact_text)) {
            ++cut_;
        }
        if (!compare("integers", numeric::detail::render_in_integers, value, decimals,
                     exact_text)) {
            return false;
        }
        ++answered_;
        return true;
    }

    int answered() const { return answered_; }
    int cut() const { return cut_; }
    int values() const { return values_; }

    std::string report() const {
        std::string all = std::to_string(answered_) + " of " + std::to_string(values_) +
                          " values answered in integers, " + std::to_string(cut_) +
                          " by the direct cut; first mismatches:\n";
        for (const std::string& m : mismatches_) {
            all += "  " + m + "\n";
        }
        return all;
    }
    bool agreed() const { return mismatches_.empty(); }

  private:
    bool compare(const char* name, speed_path path, double value, int decimals,
                 const std::string& exact_text) {
        char fast[numeric::max_rendered_length + 1];
        const std::optional<std::size_t> length = path(value, decimals, fast);
        if (!length) {
            return false;
        }
        const std::string fast_text(fast, *length);
        if (fast_text != exact_text && mismatches_.size() < 10) {
            mismatches_.push_back(hex(value) + " with " + std::to_string(decimals) +
                                  " decimals: " + name + " " + fast_text + ", exact " + exact_text);
        }
        return true;
    }

    int values_ = 0;
    int answered_ = 0;
    int cut_ = 0;
    std::vector<std::string> mismatches_;
};

// Where each speed path answers and where it leaves the value to the next:
// an answer is render_fixed's text, and a path that declines writes nothing.
TEST(RenderFixedPaths, AnswerOnlyWhereTheyAreExact) {
    struct speed_case {
        const char* path_name;
        speed_path path;
        double value;
        int decimals;
        const char* text;  // nullptr: the path declines
    };
    const speed_path cut = numeric::detail::render_by_direct_cut;
    const speed_path integers = numeric::detail::render_in_integers;
    const speed_case cases[] = {
        {"direct cut", cut, 7.346938775510204, 3, "7.347"},
        {"direct cut", cut, -352.6530612244898, 3, "-352.653"},
        {"direct cut", cut, 19.591836734693878, 2, "19.59"},
        {"direct cut", cut, 0.0006, 3, "0.001"},
        {"direct cut", cut, 0.0005, 3, nullptr},  // within the margin of a half
        {"direct cut", cut, 0.625, 2, nullptr},   // an exact half
        {"direct cut", cut, 0.0004, 3, nullptr},  // below 2^-11
        {"direct cut", cut, 4e15, 3, nullptr},    // whole units of 2^e, no fraction
        {"direct cut", cut, 0.0, 3, nullptr},     // zeros take the integer path
        {"direct cut", cut, 2.25, 1, nullptr},    // one decimal
        {"direct cut", cut, 2.25, 0, nullptr},    // no decimals
        {"integers", integers, 0.0005, 3, "0.001"},
        {"integers", integers, 0.625, 2, "0.63"},
        {"integers", integers, -0.0004, 3, "-0.000"},
        {"integers", integers, 0.9996, 3, "1.000"},
        {"integers", integers, -0.0, 2, "0.00"},
        {"integers", integers, 0.0, 0, "0"},
        {"integers", integers, 1e15, 0, "1000000000000000"},
        {"integers", integers, 1e-13, 3, nullptr},   // below 10^-12
        {"integers", integers, 1e16, 3, nullptr},    // 16th digit before the last decimal
        {"integers", integers, 5e-324, 3, nullptr},  // subnormal
    };
    for (const speed_case& c : cases) {
        char out[numeric::max_rendered_length + 1];
        std::memset(out, '#', sizeof out);
        const std::optional<std::size_t> length = c.path(c.value, c.decimals, out);
        const std::string label = std::string(c.path_name) + " on " + hex(c.value) + " with " +
                                  std::to_string(c.decimals) + " decimals";
        if (c.text == nullptr) {
            EXPECT_FALSE(length) << label;
            EXPECT_EQ(std::string(out, sizeof out), std::string(sizeof out, '#')) << label;
        } else {
            ASSERT_TRUE(length) << label;
            EXPECT_EQ(std::string(out, *length), c.text) << label;
        }
    }
}

// The integer path promises an answer for normal values from 2^-39 up to well
// below 10^(16 - decimals), where the 16th digit is at or after the last decimal.
bool fast_path_promised(double value, int decimals) {
    const double magnitude = std::fabs(value);
    return magnitude == 0.0 ||
           (magnitude >= std::ldexp(1.0, -39) && magnitude < 0.99 * std::pow(10.0, 16 - decimals));
}

TEST(RenderFixedPaths, AgreeOnExactHalvesAtTheSixteenthDigit) {
    // a * 2^-t with a odd and a * 5^t of 17 digits has 17 significant digits,
    // the last a 5: the rounding to 16 digits meets an exact half, which goes
    // to the even digit.
    std::mt19937_64 random(0x68616C766573);  // fixed seed: reproducible
    path_comparison paths;
    int promised = 0;
    for (int t = 1; t <= 24; ++t) {
        const double five_t = std::pow(5.0, t);
        const double low = std::ceil(1e16 / five_t);
        const double high = std::min(1e17 / five_t, 9007199254740991.0);
        if (high - low < 2.0) {
            continue;  // no odd a gives 17 digits
        }
        for (int i = 0; i < 400; ++i) {
            const auto span = static_cast<std::uint64_t>(high - low);
            const std::uint64_t a = (static_cast<std::uint64_t>(low) + random() % span) | 1;
            for (int decimals = 0; decimals <= numeric::max_decimals; decimals += 1 + i % 3) {
                const double value = std::ldexp(static_cast<double>(a), -t);
                for (double v : {value, -value}) {
                    const bool answered = paths.check(v, decimals);
                    if (fast_path_promised(v, decimals)) {
                        ++promised;
                        EXPECT_TRUE(answered) << hex(v) << " with " << decimals << " decimals";
                    }
                }
            }
        }
    }
    EXPECT_GT(promised, 10000);
    EXPECT_TRUE(paths.agreed()) << paths.report();
}

TEST(RenderFixedPaths, AgreeNearHalvesOfTheLastDecimalAndOnCarries) {
    std::mt19937_64 random(0x6361727279);  // fixed seed: reproducible
    path_comparison paths;
    // k + 1/2 units of the last decimal, a few ulps either side: the half-up
    // step and, for k ending in 9s, the carry through the integer digits.
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t draw = random();
        const int decimals = static_cast<int>(draw % 4);
        const double unit = std::pow(10.0, -decimals);
        double whole;
        switch ((draw >> 2) % 3) {
            case 0:  // small counts, as in angles and positions
                whole = static_cast<double>((draw >> 8) % 400000);
                break;
            case 1:  // 9, 99, 999, ... units: the carry adds a digit
                whole = std::pow(10.0, static_cast<double>((draw >> 8) % 15)) - 1.0;
                break;
            default:  // anything up to the 16-digit limit
                whole = static_cast<double>((draw >> 8) % 100000000000000ull);
                break;
        }
        double value = (whole + 0.5) * unit;
        const std::int64_t nudge = static_cast<std::int64_t>((draw >> 58) % 7) - 3;
        value = numeric_test::double_from_bits(numeric_test::bits_of(value) + nudge);
        paths.check((draw >> 61) & 1 ? -value : value, decimals);
    }
    EXPECT_GT(paths.answered(), paths.values() * 9 / 10);
    EXPECT_TRUE(paths.agreed()) << paths.report();
}

TEST(RenderFixedPaths, AgreeWithinASixteenthDigitOfHalvesOfTheLastDecimal) {
    // With two or three decimals the direct cut takes the binary value itself
    // wherever it lies further from a half of the last decimal than the
    // 16-digit rounding can move it: up to 9 ulps with three decimals, ten
    // times as many for each decimal fewer, depending on where the value
    // lies in its decade. Values up to 12 such ulps from a half, on both
    // sides, show a margin too small for the proof.
    std::mt19937_64 random(0x6D617267696E);  // fixed seed: reproducible
    path_comparison paths;
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t draw = random();
        const int decimals = static_cast<int>(draw % 4);
        const double unit = std::pow(10.0, -decimals);
        // Every number of integer digits alike: the 16th digit's weight
        // against the binary grid differs from decade to decade.
        const int digits = 1 + static_cast<int>((draw >> 2) % 8);
        const auto wholes = static_cast<std::uint64_t>(std::pow(10.0, digits));
        const double half = (static_cast<double>((draw >> 5) % wholes) + 0.5) * unit;
        const auto reach = static_cast<std::int64_t>(12 * std::pow(10.0, 3 - decimals));
        const std::int64_t nudge =
            static_cast<std::int64_t>((draw >> 40) % static_cast<std::uint64_t>(2 * reach + 1)) -
            reach;
        const double value = numeric_test::double_from_bits(numeric_test::bits_of(half) + nudge);
        paths.check(value, decimals);
    }
    EXPECT_GT(paths.answered(), paths.values() * 9 / 10);
    // The direct cut must meet values at the edge of its margin.
    EXPECT_GT(paths.cut(), paths.values() / 20) << paths.report();
    EXPECT_TRUE(paths.agreed()) << paths.report();
}

TEST(RenderFixedPaths, AgreeAroundPowersOfTenAndOfTwo) {
    // The integer path estimates the decimal exponent from the binary one and
    // corrects it by one; the values on either side of each power show a
    // wrong estimate or a missed correction.
    path_comparison paths;
    for (int p = -14; p <= 17; ++p) {
        const double power = std::pow(10.0, p);
        for (double v : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300),
                         power * (1.0 - 1e-16), power * 0.99999999999999994}) {
            for (int decimals = 0; decimals <= numeric::max_decimals; ++decimals) {
                paths.check(v, decimals);
                paths.check(-v, decimals);
            }
        }
    }
    for (int e = -45; e <= 60; ++e) {
        const double power = std::ldexp(1.0, e);
        for (double v : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e300)}) {
            for (int decimals = 0; decimals <= numeric::max_decimals; ++decimals) {
                paths.check(v, decimals);
            }
        }
    }
    EXPECT_GT(paths.answered(), paths.values() / 2);
    EXPECT_TRUE(paths.agreed()) << paths.report();
}

TEST(RenderFixedPaths, AgreeOnRandomDoublesOfEverySizeAndOnZeros) {
    std::mt19937_64 random(0x726E64);  // fixed seed: reproducible
    path_comparison paths;
    for (int i = 0; i < 200000; ++i) {
        // Every magnitude the integer path takes and a little beyond on both sides.
        const double fraction = 0.5 + static_cast<double>(random() >> 11) * 0x1p-54;
        const int exponent = static_cast<int>(random() % 110) - 50;
        const int decimals = static_cast<int>(random() % (numeric::max_decimals + 1));
        const double value = std::ldexp(fraction, exponent);
        const bool answered = paths.check(i % 2 ? -value : value, decimals);
        if (fast_path_promised(value, decimals)) {
            EXPECT_TRUE(answered) << hex(value) << " with " << decimals << " decimals";
        }
    }
    for (int decimals = 0; decimals <= numeric::max_decimals; ++decimals) {
        EXPECT_TRUE(paths.check(0.0, decimals));
        EXPECT_TRUE(paths.check(-0.0, decimals));
        // Subnormals and the extremes are the exact path's alone.
        EXPECT_FALSE(paths.check(5e-324, decimals));
        EXPECT_FALSE(paths.check(-1.7976931348623157e308, decimals));
    }
    EXPECT_TRUE(paths.agreed()) << paths.report();
}

TEST(RenderFixedPaths, AgreeOnThePosesOfLongSequences) {
    // Angles and positions the way a scene file holds them: sums of a step,
    // wrapped at 360, with three decimals, for the largest piece count.
    path_comparison paths;
    for (const double length : {20.0, 1.0, 1000.0, 0.001, -5.0}) {
        const double y_step = length / 32766.0;
        const double angle_step = 360.0 * 3.7 / 32766.0;
        double ry = 0.0;
        double ty = 0.0;
        for (int piece = 0; piece < 32767; ++piece) {
            paths.check(ry, 3);
            paths.check(-ry, 3);
            paths.check(ty, 3);
            ry += angle_step;
            if (ry >= 360.0) {
                ry -= 360.0;
            }
            ty += y_step;
        }
    }
    EXPECT_GT(paths.answered(), paths.values() * 99 / 100);
    // The direct cut is the speed of a scene file: it takes nearly all of them.
    EXPECT_GT(paths.cut(), paths.values() * 9 / 10) << paths.report();
    EXPECT_TRUE(paths.agreed()) << paths.report();
}

}  // namespace
