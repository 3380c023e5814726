// The error report: the one way korvelan tells of a failure before it ends.
#pragma once

#include <ostream>
#include <string_view>

namespace support {

// Makes standard input deliver every byte as it arrives, so that the line
// reader applies its own rules to CR, LF and Ctrl-Z on every platform. On
// Windows the C run-time reads standard input as text by default: it turns
// CR LF into LF and stops at Ctrl-Z before the reader sees them. Elsewhere
// standard input is bytes already and nothing changes. Call it before the
// first read. Console output keeps the platform's text line ends.
void read_input_as_bytes();

// Writes the report for `message` to `console` and shows it at once: two
// empty lines, "ERROR! " with the bell character, the message, and
// "- Exiting program" and "[Press Any Key]" on lines of their own.
void write_error_report(std::ostream& console, std::string_view message);

// Waits for one key press on standard input. At a terminal the key is read
// without echo and any key ends the wait, Ctrl-C included; the terminal's
// settings are restored afterwards in every case, also when a signal ends
// the process meanwhile. On Windows the key is read with _getch, and a
// Ctrl-C or Ctrl-Break that the console delivers as a break instead ends the
// process at once with exit status 1, as the key would. Otherwise one byte
// is read. When the input has already ended there is nothing to wait for.
void wait_for_key(bool input_ended);

// Writes the report to standard output, waits for a key and ends the process
// with exit status 1. Does not return.
[[noreturn]] void fatal_error(std::string_view message, bool input_ended);

}  // namespace support
