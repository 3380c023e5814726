// The two ways render_fixed works, apart so that tests can hold one against
// the other. Not part of the module's interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace numeric::detail {

// The rendering of render_fixed in integer arithmetic, for normal values of
// magnitude 10^-12 and more whose 16th significant digit lies at or after
// the last decimal, and for zeros. Same preconditions, same text. Returns 0,
// writing nothing, for any other value.
//   (7.346938775510204, 3) -> "7.347"   (1e-13, 3) -> 0   (1e16, 3) -> 0
std::size_t render_fixed_fast(double value, int decimals, char* out);

// render_fixed_fast for the values its direct cut does not take: zeros and
// the 16 digits computed in integers. `bits` are the value's IEEE bits.
std::size_t render_fixed_other(std::uint64_t bits, int decimals, char* out);

// The rendering of render_fixed for every finite value: the 16 digits from
// std::to_chars, then the cut and the carry digit by digit.
std::size_t render_fixed_general(double value, int decimals, char* out);

}  // namespace numeric::detail
