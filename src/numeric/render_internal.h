// The two ways render_fixed works, apart so that tests can hold one against
// the other. Not part of the module's interface.
#pragma once

#include <cstddef>

namespace numeric::detail {

// render_fixed in integer arithmetic, exact for the magnitudes a scene file
// holds: normal values of magnitude 10^-12 and more whose 16th significant
// digit lies at or after the last decimal, and zeros. Same preconditions,
// same text. Returns 0, writing nothing, for any other value.
//   (7.346938775510204, 3) -> "7.347"   (1e-13, 3) -> 0   (1e16, 3) -> 0
std::size_t render_fixed_in_integers(double value, int decimals, char* out);

// render_fixed for every finite value: the 16 digits from std::to_chars,
// then the cut and the carry digit by digit.
std::size_t render_fixed_with_to_chars(double value, int decimals, char* out);

}  // namespace numeric::detail
