// The system interface of a WebAssembly build (WASI): the host provides the
// standard descriptors, and there is neither a terminal nor signals, so a
// key is one byte of standard input and an empty read is the end of the
// input; files are the host's own, with no other process to share them.
#include <fcntl.h>
#include <unistd.h>

#include "platform/platform.h"

namespace platform {

void prepare_process() {}

empty_read after_empty_read() {
    return empty_read::ended;
}

// The host's files are its own: a page hands the program a stream in memory.
bool is_console_file(const std::string&) {
    return false;
}

line_input::line_input() {}

line_input::~line_input() {}

void read_key(int (*read_byte)()) {
    read_byte();
}

int create_file(const std::string& file_name, const std::function<void()>&) {
    return open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

// The page shows the console text after the run.
bool console_closes_with_program() {
    return false;
}

std::ptrdiff_t write_some(int descriptor, const char* bytes, std::size_t length) {
    return static_cast<std::ptrdiff_t>(write(descriptor, bytes, length));
}

bool close_file(int descriptor) {
    return close(descriptor) == 0;
}

}  // namespace platform
