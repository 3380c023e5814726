// Differential checks of the numeric module against independent references:
// the x87 hardware `long double` (x86-64 only) and GNU MPFR at 64-bit
// precision with the extended exponent range (any platform).
//
// The cases come from a seeded generator that needs nothing but a reference,
// so the same seed yields the same (operation, operands, result) records on
// every platform; `describe` prints such a record in hex, one line each.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "numeric/numeric.h"

namespace numeric_test {

enum class op_kind {
    from_double,
    from_int,
    add,
    subtract,
    multiply,
    divide,
    to_double,
    parse_decimal,
    add_doubles,  // two doubles added in the extended format, the sum stored as double
};

struct operation {
    op_kind kind = op_kind::add;
    numeric::ext80 a;          // add..divide, to_double
    numeric::ext80 b;          // add..divide
    double real = 0.0;         // from_double; add_doubles' first operand
    double addend = 0.0;       // add_doubles' second operand
    std::int32_t integer = 0;  // from_int
    std::string text;          // parse_decimal
};

struct outcome {
    numeric::ext80 extended;  // every operation except to_double
    double real = 0.0;        // to_double, add_doubles; parse_decimal's value when in range
    numeric::conversion_status status = numeric::conversion_status::ok;  // parse_decimal
};

// A reference evaluates operations independently of the module.
class oracle {
  public:
    virtual ~oracle() = default;
    virtual const char* name() const = 0;
    virtual outcome evaluate(const operation& op) = 0;
};

// nullptr where the reference does not exist; the *_missing function then
// says why, for the skip message.
std::unique_ptr<oracle> make_hardware_oracle();
std::unique_ptr<oracle> make_mpfr_oracle();
const char* hardware_oracle_missing();
const char* mpfr_oracle_missing();

// Empty when the x87 rounds as the reference needs (64-bit precision, to
// nearest); otherwise what is wrong. Empty where there is no x87 reference.
std::string x87_control_problem();

// The module's own result for an operation.
outcome module_outcome(const operation& op);

// The parse_decimal outcome that follows from the extended value a reference
// read and that value rounded to double by the same reference.
outcome decimal_outcome(numeric::ext80 extended, double rounded);

// True when `actual` matches `expected` for this kind of operation (bits,
// NaN by class; the value of an out-of-range parse is not compared).
bool same_outcome(const operation& op, const outcome& expected, const outcome& actual);

// "add 3FFF:8000000000000000 3FBF:8000000000000000 -> 3FFF:8000000000000000".
std::string describe(const operation& op);
std::string describe(const operation& op, const outcome& result);

// Receives every generated case and returns the result that later cases of
// a chain build on (the reference's result, so the cases never depend on
// the module under test).
class case_sink {
  public:
    virtual ~case_sink() = default;
    virtual outcome take(const operation& op) = 0;
};

// Feeds every case of the seeded run to `sink`: operations on random,
// structured and special operands, ties at both roundings, the step formulas
// of the twist job and decimal texts near halfway points.
void generate_cases(std::uint64_t seed, case_sink& sink);

}  // namespace numeric_test
