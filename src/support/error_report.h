// The error report: the one way korvelan tells of a failure before it ends.
#pragma once

#include <ostream>
#include <string_view>

namespace support {

// Writes the report for `message` to `console` and shows it at once: two
// empty lines, "ERROR! " with the bell character, the message, and
// "- Exiting program" and "[Press Any Key]" on lines of their own.
void write_error_report(std::ostream& console, std::string_view message);

// Waits for one key press on standard input (platform::read_key tells how).
// When the input has already ended or failed there is nothing to wait for.
void wait_for_key(bool input_ended);

// Writes the report to standard output, waits for a key, checks the console
// (close_console) and ends the process with exit status 1. Does not return.
[[noreturn]] void fatal_error(std::string_view message, bool input_ended);

}  // namespace support
