// korvelan: asks six questions on the console and writes the scene file of a
// twisted object for the POV-Ray ray tracer. Command-line arguments are
// ignored; the exit status is 0 after a complete run and 1 after the error
// report or when console text could not be written.
#include <iostream>
#include <new>

#include "app/app.h"
#include "platform/platform.h"
#include "support/console.h"
#include "support/error_report.h"

namespace {

constexpr const char* memory_short = "Not enough memory.";

// The whole run, its answers read as whole lines also at a terminal that was
// left without line editing; the terminal's own settings are back before
// the error report and its key wait.
app::failure run_at_console(app::line_reader& answers) {
    const platform::line_input whole_lines;
    try {
        return app::run(answers, std::cout);
    } catch (const std::bad_alloc&) {
        return memory_short;
    }
}

}  // namespace

int main() {
    platform::prepare_process();
    support::open_console();
    app::line_reader answers(std::cin);
    const app::failure failure = run_at_console(answers);
    if (failure) {
        support::fatal_error(*failure, answers.ended());
    }
    // A window that closes with the program waits, as after the error
    // report, until the user has read where the file went.
    if (platform::console_closes_with_program() && !answers.ended()) {
        std::cout << "[Press Any Key]\n";
        std::cout.flush();
        platform::read_key(support::read_input_byte);
    }
    return support::close_console() ? 0 : 1;
}
