// The numeric module against two independent references, bit for bit: the
// x87 hardware (x86-64 only) and GNU MPFR (any platform). Each run feeds the
// same seeded cases to the module and to one reference and prints how many
// cases it compared, how long that took, and a digest of every case with
// the reference's result: equal digests mean the two references agreed on
// every case, and that another platform generated the very same cases.
//
// KORVELAN_NUMERIC_SEED=<number> runs other cases than the fixed default.
#include "differential.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

#include "test_support.h"

namespace {

using namespace numeric_test;

constexpr std::uint64_t default_seed = 0x4B4F5256454C414E;

std::uint64_t differential_seed() {
    const char* text = std::getenv("KORVELAN_NUMERIC_SEED");
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : default_seed;
}

class checking_sink : public case_sink {
  public:
    explicit checking_sink(oracle& reference) : reference_(reference) {}

    outcome take(const operation& op) override {
        outcome expected = reference_.evaluate(op);
        outcome actual = module_outcome(op);
        ++cases_;
        add_to_digest(op, expected);
        if (!same_outcome(op, expected, actual)) {
            ++mismatches_;
            if (reports_.size() < 20) {
                reports_.push_back(describe(op, expected) + "\n      module gives " +
                                   describe_result(op, actual));
            }
        }
        return expected;
    }

    std::uint64_t cases() const { return cases_; }
    std::uint64_t digest() const { return digest_; }
    std::uint64_t mismatches() const { return mismatches_; }
    std::string report() const {
        std::string text;
        for (const std::string& line : reports_) {
            text += "  " + line + "\n";
        }
        return text;
    }

  private:
    // FNV-1a over the operation and the reference's result; NaN by class.
    void mix(std::uint64_t value) {
        for (int i = 0; i < 8; ++i) {
            digest_ = (digest_ ^ ((value >> (8 * i)) & 0xFF)) * 0x100000001B3;
        }
    }
    void mix(numeric::ext80 value) {
        mix(std::uint64_t{is_nan(value) ? std::uint16_t{0x7FFF} : value.sign_exponent});
        mix(is_nan(value) ? std::uint64_t{0} : value.significand);
    }
    void mix(double value) {
        mix(std::isnan(value) ? std::uint64_t{0x7FF8000000000000} : bits_of(value));
    }

    void add_to_digest(const operation& op, const outcome& expected) {
        mix(static_cast<std::uint64_t>(op.kind));
        switch (op.kind) {
            case op_kind::from_double:
                mix(op.real);
                break;
            case op_kind::add_doubles:
                mix(op.real);
                mix(op.addend);
                break;
            case op_kind::from_int:
                mix(static_cast<std::uint64_t>(op.integer));
                break;
            case op_kind::parse_decimal:
                for (unsigned char c : op.text) {
                    mix(std::uint64_t{c});
                }
                break;
            default:
                mix(op.a);
                mix(op.b);
                break;
        }
        switch (op.kind) {
            case op_kind::to_double:
            case op_kind::add_doubles:
                mix(expected.real);
                break;
            case op_kind::parse_decimal:
                mix(static_cast<std::uint64_t>(expected.status));
                mix(expected.extended);
                if (expected.status == numeric::conversion_status::ok) {
                    mix(expected.real);
                }
                break;
            default:
                mix(expected.extended);
                break;
        }
    }

    static std::string describe_result(const operation& op, const outcome& result) {
        std::string full = describe(op, result);
        return full.substr(full.rfind(" -> ") + 4);
    }

    oracle& reference_;
    std::uint64_t cases_ = 0;
    std::uint64_t mismatches_ = 0;
    std::uint64_t digest_ = 0xCBF29CE484222325;
    std::vector<std::string> reports_;
};

void run_differential(oracle& reference) {
    const std::uint64_t seed = differential_seed();
    checking_sink sink(reference);
    auto start = std::chrono::steady_clock::now();
    generate_cases(seed, sink);
    auto elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    std::cout << "[ compared ] " << sink.cases() << " cases against " << reference.name() << " in "
              << elapsed.count() << " s (seed 0x" << std::hex << seed << ", digest 0x"
              << sink.digest() << std::dec << ")" << std::endl;
    ::testing::Test::RecordProperty("cases", static_cast<int>(sink.cases()));
    EXPECT_GE(sink.cases(), 1000000u);
    EXPECT_EQ(sink.mismatches(), 0u)
        << "against " << reference.name() << ", seed 0x" << std::hex << seed << std::dec
        << " (KORVELAN_NUMERIC_SEED), first mismatches (reference's result shown first):\n"
        << sink.report();
}

// Known results that a misconfigured reference would get wrong, so that a
// wrong reference is not mistaken for a fault of the module.
void check_reference_itself(oracle& reference) {
    struct known {
        operation op;
        outcome result;
    };
    auto binary = [](op_kind kind, numeric::ext80 a, numeric::ext80 b) {
        operation op;
        op.kind = kind;
        op.a = a;
        op.b = b;
        return op;
    };
    auto ext = [](std::uint16_t se, std::uint64_t s) { return make_ext(se, s); };
    const numeric::ext80 one = ext(0x3FFF, 0x8000000000000000);
    std::vector<known> cases;
    // 1 + 2^-64 ties to even 1 at 64 bits (53 bits would not see it at all).
    cases.push_back({binary(op_kind::add, one, ext(0x3FBF, 0x8000000000000000)), {one}});
    // 1 + 3 x 2^-64 ties up to 1 + 2^-62.
    cases.push_back({binary(op_kind::add, one, ext(0x3FC0, 0xC000000000000000)),
                     {ext(0x3FFF, 0x8000000000000002)}});
    // 20 / 49 to 64 bits.
    cases.push_back(
        {binary(op_kind::divide, ext(0x4003, 0xA000000000000000), ext(0x4004, 0xC400000000000000)),
         {ext(0x3FFD, 0xD0FAC687D6343EB2)}});
    // Half of the smallest extended subnormal ties to zero; a little more does not.
    cases.push_back(
        {binary(op_kind::multiply, ext(0x0000, 1), ext(0x3FFE, 0x8000000000000000)), {ext(0, 0)}});
    cases.push_back(
        {binary(op_kind::multiply, ext(0x0000, 1), ext(0x3FFE, 0x8000000000000001)), {ext(0, 1)}});
    // Beyond the largest extended value.
    cases.push_back({binary(op_kind::multiply, ext(0x7FFE, 0x8000000000000000),
                            ext(0x4000, 0x8000000000000000)),
                     {ext(0x7FFF, 0x8000000000000000)}});
    for (const known& k : cases) {
        outcome got = reference.evaluate(k.op);
        EXPECT_EQ(hex(got.extended), hex(k.result.extended))
            << reference.name() << ": " << describe(k.op);
    }
    operation halfway;
    halfway.kind = op_kind::to_double;
    halfway.a = ext(0x3FFF, 0x8000000000000400);  // 1 + 2^-53 ties to 1.0
    EXPECT_EQ(hex(reference.evaluate(halfway).real), hex(1.0)) << reference.name();
    halfway.a = ext(0x3FFF, 0x8000000000000C00);  // 1 + 3 x 2^-53 ties to 1 + 2^-51
    EXPECT_EQ(hex(reference.evaluate(halfway).real), hex(1.0000000000000004)) << reference.name();
    halfway.a = ext(0x3BCC, 0x8000000000000000);  // 2^-1075 ties to 0
    EXPECT_EQ(hex(reference.evaluate(halfway).real), hex(0.0)) << reference.name();
    operation text;
    text.kind = op_kind::parse_decimal;
    text.text = "1.0000000000000001110224";
    EXPECT_EQ(hex(reference.evaluate(text).real), hex(1.0)) << reference.name();
}

TEST(Differential, AgainstX87LongDouble) {
    std::unique_ptr<oracle> reference = make_hardware_oracle();
    if (!reference) {
        GTEST_SKIP() << hardware_oracle_missing();
    }
    ASSERT_EQ(x87_control_problem(), "");
    check_reference_itself(*reference);
    ASSERT_FALSE(HasFailure()) << "the x87 reference itself is off";
    run_differential(*reference);
}

TEST(Differential, AgainstMpfr) {
    std::unique_ptr<oracle> reference = make_mpfr_oracle();
    if (!reference) {
        GTEST_SKIP() << mpfr_oracle_missing();
    }
    check_reference_itself(*reference);
    ASSERT_FALSE(HasFailure()) << "the MPFR reference itself is off";
    run_differential(*reference);
}

}  // namespace
