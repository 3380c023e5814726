// The x87 reference: on x86-64 with GCC or Clang, `long double` is the
// 80-bit extended format itself, and the FPU rounds every operation to 64
// significand bits, to nearest (the Linux default control word). Operands
// pass through volatile objects so that each operation runs on the FPU at
// run time instead of being folded by the compiler.
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "differential.h"
#include "test_support.h"

#if defined(__x86_64__) && LDBL_MANT_DIG == 64 && (defined(__GNUC__) || defined(__clang__))
#define KORVELAN_X87_REFERENCE 1
#endif

namespace numeric_test {

#ifdef KORVELAN_X87_REFERENCE

namespace {

// Bytes 0..7 of an x87 value hold the significand, bytes 8..9 the sign and
// exponent, little-endian: the ext80 fields.
long double load(numeric::ext80 value) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value.significand, 8);
    std::memcpy(bytes + 8, &value.sign_exponent, 2);
    long double result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

numeric::ext80 store(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    numeric::ext80 result;
    std::memcpy(&result.significand, bytes, 8);
    std::memcpy(&result.sign_exponent, bytes + 8, 2);
    return result;
}

class x87_oracle : public oracle {
  public:
    const char* name() const override { return "x87 long double"; }

    outcome evaluate(const operation& op) override {
        outcome out;
        switch (op.kind) {
            case op_kind::from_double: {
                volatile double value = op.real;
                out.extended = store(value);
                break;
            }
            case op_kind::from_int: {
                volatile std::int32_t value = op.integer;
                out.extended = store(value);
                break;
            }
            case op_kind::add:
                out.extended = store(a(op) + b(op));
                break;
            case op_kind::subtract:
                out.extended = store(a(op) - b(op));
                break;
            case op_kind::multiply:
                out.extended = store(a(op) * b(op));
                break;
            case op_kind::divide:
                out.extended = store(a(op) / b(op));
                break;
            case op_kind::to_double: {
                volatile double rounded = static_cast<double>(a(op));
                out.real = rounded;
                break;
            }
            case op_kind::parse_decimal: {
                // strtold rounds correctly to the extended format; the text
                // it reads has the conversion's digit rule already applied.
                std::string text = reference_decimal_text(op.text);
                volatile long double extended = std::strtold(text.c_str(), nullptr);
                volatile double rounded = static_cast<double>(extended);
                out = decimal_outcome(store(extended), rounded);
                break;
            }
        }
        return out;
    }

  private:
    static long double a(const operation& op) {
        volatile long double value = load(op.a);
        return value;
    }
    static long double b(const operation& op) {
        volatile long double value = load(op.b);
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
