// The error report: the one way korvelan tells of a failure before it ends.
#pragma once

#include <ostream>
#include <string_view>

namespace support {

// Writes the report for `message` to `console` and shows it at once: two
// empty lines, "ERROR! " with the bell character, the message, and
// "- Exiting program" and "[Press Any Key]" on lines of their own.
void write_error_report(std::ostream& console, std::string_view message);

// Writes the report to standard output, waits for one key press on standard
// input (platform::read_key tells how; not when the input has already ended
// or failed, as there is nothing to wait for), checks the console
// (close_console) and ends the process with exit status 1. Does not return.
[[noreturn]] void fatal_error(std::string_view message, bool input_ended);

}  // namespace support
