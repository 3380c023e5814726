#include "support/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "platform/platform.h"

namespace support {
namespace {

// What std::istream turns into its bad state.
struct read_failure {};

// A read of standard input returned nothing because its terminal is gone.
bool terminal_gone = false;

// The first failure of a console write: its error number, or 0 when none
// failed (set to EIO when the library left no number).
int console_error = 0;

void note_console_failure() {
    if (console_error == 0) {
        console_error = errno != 0 ? errno : EIO;
    }
}

// Standard input, byte by byte through stdin. A failed read throws, which
// std::istream turns into badbit.
class console_input : public std::streambuf {
  protected:
    int_type underflow() override {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        const int byte = read_input_byte();
        if (byte == EOF) {
            if (input_failed()) {
                throw read_failure();
            }
            return traits_type::eof();
        }
        held_ = static_cast<char>(byte);
        setg(&held_, &held_, &held_ + 1);
        return traits_type::to_int_type(held_);
    }

  private:
    char held_ = 0;
};

// Standard output through stdout, noting the first write or flush that fails.
class console_output : public std::streambuf {
  protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override {
        errno = 0;
        const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout);
        if (written != static_cast<std::size_t>(count)) {
            note_console_failure();
        }
        return static_cast<std::streamsize>(written);
    }

    int_type overflow(int_type byte) override {
        if (traits_type::eq_int_type(byte, traits_type::eof())) {
            return traits_type::not_eof(byte);
        }
        const char one = traits_type::to_char_type(byte);
        return xsputn(&one, 1) == 1 ? byte : traits_type::eof();
    }

    int sync() override {
        errno = 0;
        if (std::fflush(stdout) != 0) {
            note_console_failure();
            return -1;
        }
        return 0;
    }
};

}  // namespace

void open_console() {
    // Never destroyed: std::cin and std::cout use them until the very end.
    std::cin.rdbuf(new console_input);
    std::cout.rdbuf(new console_output);
}

int read_input_byte() {
    for (;;) {
        errno = 0;
        const int byte = std::getc(stdin);
        if (byte != EOF) {
            return byte;
        }
        if (std::ferror(stdin)) {
            if (errno != EINTR) {
                return EOF;
            }
        } else {
            // No bytes: the end, a terminal that is gone, or a terminal
            // without line editing that had nothing yet.
            const platform::empty_read meaning = platform::after_empty_read();
            if (meaning == platform::empty_read::failed) {
                terminal_gone = true;
            }
            if (meaning != platform::empty_read::try_again) {
                return EOF;
            }
        }
        std::clearerr(stdin);
    }
}

bool input_failed() {
    return terminal_gone || std::ferror(stdin);
}

bool close_console() {
    std::cout.flush();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        note_console_failure();
    }
    if (console_error == 0) {
        return true;
    }
    std::fprintf(stderr, "korvelan: cannot write to standard output: %s\n",
                 std::strerror(console_error));
    return false;
}

}  // namespace support
