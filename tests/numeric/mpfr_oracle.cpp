// The MPFR reference: 64-bit precision, round to nearest, and the exponent
// range of the extended format, so that mpfr_subnormalize rounds results
// below 2^-16382 exactly as extended subnormals. mpfr_get_d then rounds to
// double. Works on every platform; no long double anywhere.
#include "differential.h"
#include "test_support.h"

#ifdef KORVELAN_HAVE_MPFR
#include <cstdint>
#define MPFR_USE_INTMAX_T 1  // declares mpfr_set_uj and mpfr_get_uj
#include <mpfr.h>
#endif

namespace numeric_test {

#ifdef KORVELAN_HAVE_MPFR

namespace {

// MPFR writes x = m x 2^e with 0.5 <= m < 1. The largest extended value is
// just below 2^16384; the smallest subnormal, 2^-16445, is 0.5 x 2^-16444.
constexpr mpfr_exp_t ext_emax = 16384;
constexpr mpfr_exp_t ext_emin = -16444;
constexpr int ext_bias = 16383;

class mpfr_oracle : public oracle {
  public:
    mpfr_oracle() : saved_emin_(mpfr_get_emin()), saved_emax_(mpfr_get_emax()) {
        mpfr_set_emin(ext_emin);
        mpfr_set_emax(ext_emax);
        mpfr_inits2(64, x_, y_, result_, scaled_, static_cast<mpfr_ptr>(nullptr));
    }

    ~mpfr_oracle() override {
        mpfr_clears(x_, y_, result_, scaled_, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_emin(saved_emin_);
        mpfr_set_emax(saved_emax_);
    }

    mpfr_oracle(const mpfr_oracle&) = delete;
    mpfr_oracle& operator=(const mpfr_oracle&) = delete;

    const char* name() const override { return "GNU MPFR"; }

    outcome evaluate(const operation& op) override {
        outcome out;
        int inexact = 0;
        switch (op.kind) {
            case op_kind::from_double:
                inexact = mpfr_set_d(result_, op.real, MPFR_RNDN);
                out.extended = finish(inexact);
                break;
            case op_kind::from_int:
                inexact = mpfr_set_si(result_, op.integer, MPFR_RNDN);
                out.extended = finish(inexact);
                break;
            case op_kind::add:
                load_operands(op);
                out.extended = finish(mpfr_add(result_, x_, y_, MPFR_RNDN));
                break;
            case op_kind::subtract:
                load_operands(op);
                out.extended = finish(mpfr_sub(result_, x_, y_, MPFR_RNDN));
                break;
            case op_kind::multiply:
                load_operands(op);
                out.extended = finish(mpfr_mul(result_, x_, y_, MPFR_RNDN));
                break;
            case op_kind::divide:
                load_operands(op);
                out.extended = finish(mpfr_div(result_, x_, y_, MPFR_RNDN));
                break;
            case op_kind::to_double:
                load(x_, op.a);
                out.real = mpfr_get_d(x_, MPFR_RNDN);
                break;
            case op_kind::add_doubles:
                // Both operands are exact at 64 bits; the sum rounds there,
                // then to double.
                mpfr_set_d(x_, op.real, MPFR_RNDN);
                mpfr_set_d(y_, op.addend, MPFR_RNDN);
                finish(mpfr_add(result_, x_, y_, MPFR_RNDN));
                out.real = mpfr_get_d(result_, MPFR_RNDN);
                break;
            case op_kind::parse_decimal: {
                std::string text = reference_decimal_text(op.text);
                inexact = mpfr_strtofr(result_, text.c_str(), nullptr, 10, MPFR_RNDN);
                numeric::ext80 extended = finish(inexact);
                out = decimal_outcome(extended, mpfr_get_d(result_, MPFR_RNDN));
                break;
            }
        }
        return out;
    }

  private:
    void load_operands(const operation& op) {
        load(x_, op.a);
        load(y_, op.b);
    }

    static void load(mpfr_ptr target, numeric::ext80 value) {
        int exponent = value.sign_exponent & 0x7FFF;
        bool negative = (value.sign_exponent & 0x8000) != 0;
        if (exponent == 0x7FFF) {
            if ((value.significand << 1) == 0) {
                mpfr_set_inf(target, negative ? -1 : 1);
            } else {
                mpfr_set_nan(target);
            }
            return;
        }
        if (value.significand == 0) {
            mpfr_set_zero(target, negative ? -1 : 1);
            return;
        }
        // Exact: 64 bits fit, and the scaled value lies in the exponent range.
        mpfr_set_uj(target, value.significand, MPFR_RNDN);
        mpfr_mul_2si(target, target, (exponent == 0 ? 1 : exponent) - ext_bias - 63, MPFR_RNDN);
        if (negative) {
            mpfr_neg(target, target, MPFR_RNDN);
        }
    }

    // Rounds the 64-bit result into the extended subnormal range where it
    // falls there, then packs it.
    numeric::ext80 finish(int inexact) {
        mpfr_subnormalize(result_, inexact, MPFR_RNDN);
        return pack(result_);
    }

    numeric::ext80 pack(mpfr_srcptr value) {
        if (mpfr_nan_p(value)) {
            return make_ext(0x7FFF, 0xC000000000000000);
        }
        std::uint16_t sign = mpfr_signbit(value) ? 0x8000 : 0;
        if (mpfr_inf_p(value)) {
            return make_ext(sign | 0x7FFF, std::uint64_t{1} << 63);
        }
        if (mpfr_zero_p(value)) {
            return make_ext(sign, 0);
        }
        mpfr_exp_t exponent = mpfr_get_exp(value);  // value = m x 2^exponent, 0.5 <= m < 1
        long biased = static_cast<long>(exponent) - 1 + ext_bias;
        mpfr_exp_t scale = biased >= 1 ? 64 - exponent : ext_bias - 1 + 63;
        mpfr_mul_2si(scaled_, value, scale, MPFR_RNDN);
        mpfr_abs(scaled_, scaled_, MPFR_RNDN);
        std::uint64_t significand = mpfr_get_uj(scaled_, MPFR_RNDN);
        return make_ext(static_cast<std::uint16_t>(sign | (biased >= 1 ? biased : 0)), significand);
    }

    mpfr_exp_t saved_emin_;
    mpfr_exp_t saved_emax_;
    mpfr_t x_, y_, result_, scaled_;
};

}  // namespace

std::unique_ptr<oracle> make_mpfr_oracle() {
    return std::make_unique<mpfr_oracle>();
}
const char* mpfr_oracle_missing() {
    return "";
}

#else

std::unique_ptr<oracle> make_mpfr_oracle() {
    return nullptr;
}
const char* mpfr_oracle_missing() {
    return "GNU MPFR was not found when this build was configured (Debian: libmpfr-dev)";
}

#endif

}  // namespace numeric_test
