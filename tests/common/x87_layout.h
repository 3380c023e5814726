// The x87 extended value and numeric::ext80 hold the same bits: bytes 0..7
// the significand, bytes 8..9 the sign and biased exponent, little-endian.
// For the checks that use the hardware `long double` as their reference,
// only where it is that format (x86 with GCC or Clang).
#pragma once

#include <cstring>

#include "numeric/numeric.h"

namespace x87_layout {

inline long double to_hardware(numeric::ext80 value) {
    unsigned char bytes[sizeof(long double)] = {};
    std::memcpy(bytes, &value.significand, 8);
    std::memcpy(bytes + 8, &value.sign_exponent, 2);
    long double result;
    std::memcpy(&result, bytes, sizeof result);
    return result;
}

inline numeric::ext80 from_hardware(long double value) {
    unsigned char bytes[sizeof(long double)];
    std::memcpy(bytes, &value, sizeof value);
    numeric::ext80 result;
    std::memcpy(&result.significand, bytes, 8);
    std::memcpy(&result.sign_exponent, bytes + 8, 2);
    return result;
}

}  // namespace x87_layout
