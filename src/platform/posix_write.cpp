// The scene file on POSIX systems, WASI included: opened by name and written
// through its descriptor.
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

std::FILE* create_file(const std::string& file_name) {
    return std::fopen(file_name.c_str(), "wb");
}

int descriptor_of(std::FILE* stream) {
    return fileno(stream);
}

}  // namespace platform
