// The big integer of the exact decimal conversion: schoolbook steps on
// 32-bit limbs, enough for the few hundred limbs a decimal answer needs
// within the extended exponent range.
#include "numeric/big_uint.h"

#include "numeric/ext80_internal.h"

namespace numeric::detail {

// Limbs go in low half first, so 2^32 becomes {0, 1}; zero skips the loop and leaves no limbs, the
// form is_zero relies on.
big_uint::big_uint(std::uint64_t value) {
    while (value != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(value));
        value >>= 32;
    }
}

std::int64_t big_uint::bit_length() const {
    if (limbs_.empty()) {
        return 0;
    }
    // The 64 matches a limb widened to 64 bits for leading_zeros: for 5 that is 0 * 32 + 64 - 61 =
    // 3.
    return static_cast<std::int64_t>(limbs_.size() - 1) * 32 + 64 - leading_zeros(limbs_.back());
}

bool big_uint::bit(std::int64_t index) const {
    const auto limb = static_cast<std::size_t>(index / 32);
    return limb < limbs_.size() && ((limbs_[limb] >> (index % 32)) & 1) != 0;
}

void big_uint::multiply_small(std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (auto& limb : limbs_) {
        // Cannot overflow: (2^32 - 1)^2 + (2^32 - 1) is still below 2^64, so the carry fits one
        // limb.
        const std::uint64_t product = std::uint64_t{limb} * factor + carry;
        limb = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
    if (carry != 0) {
        limbs_.push_back(static_cast<std::uint32_t>(carry));
    }
    // A factor of 0 leaves only zero limbs, which must go.
    trim();
}

void big_uint::add_small(std::uint32_t addend) {
    std::uint64_t carry = addend;
    for (std::size_t i = 0; carry != 0; ++i) {
        // Also taken at once when the value is zero, which has no limb to add to.
        if (i == limbs_.size()) {
            limbs_.push_back(0);
        }
        const std::uint64_t sum = std::uint64_t{limbs_[i]} + carry;
        limbs_[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
}

void big_uint::multiply_pow5(std::int64_t exponent) {
    constexpr std::uint32_t pow5_13 = 1220703125;  // 5^13, the largest power in 32 bits
    for (; exponent >= 13; exponent -= 13) {
        multiply_small(pow5_13);
    }
    // At most 12 factors remain, and 5^12 = 244140625 fits in 32 bits.
    std::uint32_t rest = 1;
    for (; exponent > 0; --exponent) {
        rest *= 5;
    }
    multiply_small(rest);
}

void big_uint::shift_left(std::int64_t count) {
    if (limbs_.empty() || count <= 0) {
        return;
    }
    const auto whole = static_cast<std::size_t>(count / 32);
    const int part = static_cast<int>(count % 32);
    limbs_.insert(limbs_.begin(), whole, 0);
    // With part 0 the carry shift below would be by 32, undefined for a 32-bit limb.
    if (part != 0) {
        std::uint32_t carry = 0;
        for (std::size_t i = whole; i < limbs_.size(); ++i) {
            const std::uint32_t next = limbs_[i] >> (32 - part);
            limbs_[i] = (limbs_[i] << part) | carry;
            carry = next;
        }
        if (carry != 0) {
            limbs_.push_back(carry);
        }
    }
}

void big_uint::shift_right_one() {
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        // Going upwards, limb i + 1 is still unshifted when its lowest bit is taken.
        const std::uint32_t high = i + 1 < limbs_.size() ? limbs_[i + 1] << 31 : 0;
        limbs_[i] = (limbs_[i] >> 1) | high;
    }
    trim();
}

void big_uint::subtract(const big_uint& other) {
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < limbs_.size(); ++i) {
        std::int64_t diff = std::int64_t{limbs_[i]} - borrow -
                            (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
        // A negative difference borrows 2^32 from the next limb: 0 - 1 stores 0xFFFFFFFF and
        // carries a borrow of 1.
        borrow = diff < 0 ? 1 : 0;
        limbs_[i] = static_cast<std::uint32_t>(diff + (borrow << 32));
    }
    trim();
}

int compare(const big_uint& a, const big_uint& b) {
    // More limbs means a larger value only because the top limb is never zero.
    if (a.limbs_.size() != b.limbs_.size()) {
        return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
    }
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
        if (a.limbs_[i] != b.limbs_[i]) {
            return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        }
    }
    return 0;
}

void big_uint::top_bits(std::uint64_t& hi, std::uint64_t& lo) const {
    const std::int64_t top = bit_length() - 1;
    hi = 0;
    lo = 0;
    // Positions below bit 0 read as zeros, so 5 (binary 101) gives hi = 0xA000000000000000 and lo
    // = 0.
    for (std::int64_t i = 0; i < 128; ++i) {
        const std::int64_t index = top - i;
        const bool b = index >= 0 && bit(index);
        if (i < 64) {
            hi = (hi << 1) | (b ? 1 : 0);
        } else {
            lo = (lo << 1) | (b ? 1 : 0);
        }
    }
    // One set bit is enough to show that the value lies above its first 128 bits, so the search
    // stops there.
    for (std::int64_t index = top - 128; index >= 0; --index) {
        if (bit(index)) {
            lo |= 1;
            break;
        }
    }
}

// Restores the rule that the top limb is nonzero, on which compare, bit_length and is_zero depend.
void big_uint::trim() {
    while (!limbs_.empty() && limbs_.back() == 0) {
        limbs_.pop_back();
    }
}

}  // namespace numeric::detail
