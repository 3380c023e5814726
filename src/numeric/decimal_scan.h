// The scanner of the decimal answers: the text of a number read into its
// sign, significant digits and power of ten, by the answer rules of
// parse_decimal (numeric.h). Not part of the module's interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "numeric/big_uint.h"

namespace numeric::detail {

// A number as written: (-1)^negative * digits * 10^exponent.
struct decimal_text {
    bool negative = false;
    big_uint digits;               // the significant digits as an integer
    std::int64_t digit_count = 0;  // how many of them (at most 24 after rounding)
    std::int64_t exponent = 0;     // value = digits * 10^exponent
};

// Reads the number at the start of `text`: leading blanks, tabs, CR and LF,
// an optional sign, digits with at most one point, an optional exponent
// that counts only when a digit follows its letter. Of 25 significant
// digits and more, 24 are kept, rounded half up on the 25th alone. None
// when no digit stands there.
//   " -1.50e2x" -> negative, digits 150, exponent 0
//   "0.0025"    -> digits 25, exponent -4, digit_count 2
//   "1e+"       -> digits 1, exponent 0        "." -> none
std::optional<decimal_text> scan_decimal(std::string_view text);

}  // namespace numeric::detail
