// An unsigned big integer for the exact decimal conversion: just the steps
// that multiply the digits by powers of five and divide by them. Not part
// of the module's interface.
#pragma once

#include <cstdint>
#include <vector>

namespace numeric::detail {

// Unsigned big integer, 32-bit limbs, least significant first, no leading
// zero limbs (zero has none).
class big_uint {
  public:
    explicit big_uint(std::uint64_t value = 0);

    bool is_zero() const { return limbs_.empty(); }

    // Bits up to and including the highest one set; 0 for zero.
    //   big_uint(5).bit_length() == 3
    std::int64_t bit_length() const;

    // Bit `index` (0 the lowest); false beyond the highest limb.
    bool bit(std::int64_t index) const;

    void multiply_small(std::uint32_t factor);
    void add_small(std::uint32_t addend);
    // *this *= 5^exponent, for exponent >= 0.
    void multiply_pow5(std::int64_t exponent);
    // *this *= 2^count; nothing for count <= 0.
    void shift_left(std::int64_t count);
    void shift_right_one();
    // *this -= other; requires *this >= other.
    void subtract(const big_uint& other);

    // -1, 0 or 1 as a < b, a == b, a > b.
    friend int compare(const big_uint& a, const big_uint& b);

    // The 128 bits below and including the top bit, as hi:lo with bit 63 of
    // hi set; lower nonzero bits are jammed into the lowest bit of lo.
    // Requires a nonzero value.
    //   big_uint(1).top_bits -> hi = 2^63, lo = 0
    void top_bits(std::uint64_t& hi, std::uint64_t& lo) const;

  private:
    void trim();

    std::vector<std::uint32_t> limbs_;
};

}  // namespace numeric::detail
