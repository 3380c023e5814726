/*
 * Shows a failure message, waits for a key unless input has ended, then checks standard output and
 * exits.
 */
#include "support/error_report.h"

#include <cstdlib>
#include <iostream>

#include "platform/platform.h"
#include "support/console.h"

namespace support {

void write_error_report(std::ostream& console, std::string_view message) {
    console << "\n\nERROR! \a\n" << message << "\n- Exiting program\n[Press Any Key]\n";
    console.flush();
}

void fatal_error(std::string_view message, bool input_ended) {
    write_error_report(std::cout, message);
    if (!input_ended) {
        platform::read_key(read_input_byte);
    }
    // The result is dropped because the exit status is 1 either way.
    close_console();
    std::exit(1);
}

}  // namespace support
