// The engines behind render_fixed, each in a file of its own, apart so that
// the dispatcher can try them in turn and tests can hold each speed path
// against the exact one. Not part of the module's interface.
//
// Every engine takes render_fixed's arguments and preconditions (`value`
// finite, 0 <= decimals <= max_decimals, room for max_rendered_length
// characters at `out`) and writes render_fixed's text. A speed path answers
// only for the values it can prove, and otherwise returns no length and
// writes nothing.
#pragma once

#include <cstddef>
#include <optional>

namespace numeric::detail {

// render_fixed rounds the value to this many significant digits before it
// cuts after the last decimal.
constexpr int significant_digits = 16;

// The direct cut (render_direct_cut.h, inline, so that the dispatcher's
// usual path is one straight run): the printed value straight from the
// binary value, for two or three decimals and normal values from 2^-11
// below 2^52, when the value lies far enough from a half of the last
// decimal that its 16-digit rounding cannot move it across. Nearly every
// number of a scene file.
//   (7.346938775510204, 3) -> "7.347"   (0.0005, 3) -> none (near a half)
//   (0.0, 3) -> none   (2.5, 1) -> none (one decimal)
inline std::optional<std::size_t> render_by_direct_cut(double value, int decimals, char* out);

// The 16 digits in integers (render_in_integers.cpp): exact for zeros and
// for normal values of magnitude 10^-12 and more whose 16th significant
// digit lies at or after the last decimal.
//   (0.0005, 3) -> "0.001"   (-0.0, 2) -> "0.00"
//   (1e-13, 3) -> none   (1e16, 3) -> none   (5e-324, 3) -> none
std::optional<std::size_t> render_in_integers(double value, int decimals, char* out);

// The exact path (render_to_chars.cpp), for every finite value: the 16
// digits from std::to_chars, then the cut and the carry digit by digit.
//   (1.2345678901234567e300, 3) -> "1234567890123457000...000.000"
std::size_t render_with_to_chars(double value, int decimals, char* out);

}  // namespace numeric::detail

#include "numeric/render_direct_cut.h"
