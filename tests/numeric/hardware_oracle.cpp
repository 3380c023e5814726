// The x87 reference: on x86-64 with GCC or Clang, `long double` is the
// 80-bit extended format itself, and the FPU rounds every operation to 64
// significand bits, to nearest (the Linux default control word). Operands
// pass through volatile objects so that each operation runs on the FPU at
// run time instead of being folded by the compiler.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/x87_layout.h"
#include "differential.h"
#include "test_support.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && (defined(__GNUC__) || defined(__clang__))
#define KORVELAN_X87_REFERENCE 1
#endif

namespace numeric_test {

#ifdef KORVELAN_X87_REFERENCE

namespace {

using x87_layout::from_hardware;
using x87_layout::to_hardware;

class x87_oracle : public oracle {
  public:
    const char* name() const override { return "x87 long double"; }

    outcome evaluate(const operation& op) override {
        outcome out;
        switch (op.kind) {
            case op_kind::from_double: {
                volatile double value = op.real;
                out.extended = from_hardware(value);
                break;
            }
            case op_kind::from_int: {
                volatile std::int32_t value = op.integer;
                out.extended = from_hardware(value);
                break;
            }
            case op_kind::add:
                out.extended = from_hardware(a(op) + b(op));
                break;
            case op_kind::subtract:
                out.extended = from_hardware(a(op) - b(op));
                break;
            case op_kind::multiply:
                out.extended = from_hardware(a(op) * b(op));
                break;
            case op_kind::divide:
                out.extended = from_hardware(a(op) / b(op));
                break;
            case op_kind::to_double: {
                volatile double rounded = static_cast<double>(a(op));
                out.real = rounded;
                break;
            }
            case op_kind::add_doubles: {
                volatile long double a = op.real;
                volatile long double b = op.addend;
                volatile long double sum = a + b;
                volatile double rounded = static_cast<double>(sum);
                out.real = rounded;
                break;
            }
            case op_kind::parse_decimal: {
                // strtold rounds correctly to the extended format; the text
                // it reads has the conversion's digit rule already applied.
                std::string text = reference_decimal_text(op.text);
                volatile long double extended = std::strtold(text.c_str(), nullptr);
                volatile double rounded = static_cast<double>(extended);
                out = decimal_outcome(from_hardware(extended), rounded);
                break;
            }
        }
        return out;
    }

  private:
    static long double a(const operation& op) {
        volatile long double value = to_hardware(op.a);
        return value;
    }
    static long double b(const operation& op) {
        volatile long double value = to_hardware(op.b);
        return value;
    }
};

}  // namespace

std::unique_ptr<oracle> make_hardware_oracle() {
    return std::make_unique<x87_oracle>();
}
const char* hardware_oracle_missing() {
    return "";
}

std::string x87_control_problem() {
    unsigned short control = 0;
    __asm__ volatile("fnstcw %0" : "=m"(control));
    if ((control & 0x0300) != 0x0300) {
        return "the x87 precision control is not 64 bits";
    }
    if ((control & 0x0C00) != 0) {
        return "the x87 rounding control is not to nearest";
    }
    return "";
}

#else

std::unique_ptr<oracle> make_hardware_oracle() {
    return nullptr;
}
const char* hardware_oracle_missing() {
    return "no x87 reference here: long double is not the 80-bit extended format of x86-64";
}
std::string x87_control_problem() {
    return "";
}

#endif

}  // namespace numeric_test
