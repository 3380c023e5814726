// korvelan: asks six questions on the console and writes the scene file of a
// twisted object for the POV-Ray ray tracer. Command-line arguments are
// ignored; the exit status is 0 after a complete run and 1 after the error
// report.
#include <iostream>

#include "app/app.h"
#include "support/support.h"

int main() {
    support::read_input_as_bytes();
    app::line_reader answers(std::cin);
    const app::failure failure = app::run(answers, std::cout);
    if (failure) {
        support::fatal_error(*failure, answers.ended());
    }
    return 0;
}
