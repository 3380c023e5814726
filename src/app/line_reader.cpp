// The line protocol of the answers: the bytes of standard input cut into
// answers, one line each (see line_reader in app.h).
#include "app/app.h"

namespace app {
namespace {

// Byte 26, Ctrl-Z, ends the input for the rest of the run.
constexpr int ctrl_z = 26;

}  // namespace

bool line_reader::read_answer(std::string& answer) {
    answer.clear();
    std::size_t line_length = 0;   // bytes of the line so far, a NUL and what follows included
    bool text_ended = false;       // a NUL was read
    bool carriage_return = false;  // a CR is held back until the next byte shows whether LF follows
    auto keep = [&](char byte) {
        ++line_length;
        if (byte == '\0') {
            text_ended = true;
        } else if (!text_ended) {
            answer.push_back(byte);
        }
        return line_length <= max_answer_length;
    };
    while (!ended_) {
        const std::istream::int_type next = input_.get();
        if (next == std::istream::traits_type::eof() || next == ctrl_z) {
            // A stream in its bad state could not be read: that is no end of the input.
            failed_ = input_.bad();
            ended_ = true;
            break;
        }
        const char byte = std::istream::traits_type::to_char_type(next);
        if (byte == '\n') {
            return true;
        }
        if (carriage_return && !keep('\r')) {
            return false;
        }
        carriage_return = byte == '\r';
        if (!carriage_return && !keep(byte)) {
            return false;
        }
    }
    return !carriage_return || keep('\r');
}

}  // namespace app
