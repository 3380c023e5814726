// The system interface of a WebAssembly build (WASI): the host provides the
// standard descriptors, and there is neither a terminal nor signals, so a
// key is one byte of standard input. Files are written by posix_write.cpp.
#include "platform/platform.h"

namespace platform {

void prepare_process() {}

void read_key(int (*read_byte)()) {
    read_byte();
}

}  // namespace platform
