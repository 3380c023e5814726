// Writing a file through its descriptor on POSIX systems, WASI included.
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

int descriptor_of(std::FILE* stream) {
    return fileno(stream);
}

std::ptrdiff_t write_some(int descriptor, const char* bytes, std::size_t length) {
    return static_cast<std::ptrdiff_t>(write(descriptor, bytes, length));
}

}  // namespace platform
