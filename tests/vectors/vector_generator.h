// The generator of ext80_vectors.txt. It takes every expected result from the
// hardware extended type of x86-64 (the x87 `long double`, 64-bit
// significand, round to nearest) and from glibc's strtold, so it exists only
// where `long double` is that type. The cases come from a fixed seed: the
// same machine kind always writes the same table.
#pragma once

#include <cfloat>
#include <string>

#if LDBL_MANT_DIG == 64 && (defined(__x86_64__) || defined(__i386__))
#define KORVELAN_HARDWARE_EXTENDED 1

namespace vectors {

// The whole table, comment header included, as ext80_vectors.txt holds it.
std::string generate_vector_table();

}  // namespace vectors

#endif
