// Prints the reference vector table to standard output:
//   build/tests/vectors/generate_vectors > tests/vectors/ext80_vectors.txt
#include <cstdio>

#include "vector_generator.h"

int main() {
#ifdef KORVELAN_HARDWARE_EXTENDED
    const std::string table = vectors::generate_vector_table();
    return std::fwrite(table.data(), 1, table.size(), stdout) == table.size() ? 0 : 1;
#else
    std::fputs("generate_vectors needs the x87 extended long double (x86-64)\n", stderr);
    return 1;
#endif
}
