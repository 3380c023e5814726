// The error report: the one way korvelan tells of a failure before it ends;
// and the process's console: its three standard descriptors, the checked
// standard output, and standard input whose failed reads are not its end.
#pragma once

#include <ostream>
#include <streambuf>
#include <string_view>

namespace support {

// Makes the process fit to run, before anything is read or written:
// - descriptors 0, 1 and 2 are open, so the scene file never takes the
//   console's place: a closed one is opened on the null device in the mode
//   that makes its use fail (write-only for 0, read-only for 1 and 2), so a
//   closed standard input reads as a failed read and a closed standard output
//   as a console that cannot be written;
// - a file size limit (SIGXFSZ) shows as a failed write, not as the end of
//   the process; SIGPIPE keeps its action, so a console reader that quits
//   ends the program as it does any filter;
// - std::cin and std::cout are given the buffers below; on Windows standard
//   input is read as bytes (the C run-time would turn CR LF into LF and stop
//   at Ctrl-Z), so the line reader applies its own rules on every platform,
//   while console output keeps the platform's text line ends.
// Ends the process with status 1 when a closed descriptor cannot be opened.
void prepare_process();

// Standard input, byte by byte through stdin (so the key wait reads what
// follows the answers). A read interrupted by a signal is tried again; any
// other failed read puts the reading stream into its bad state (an exception
// from underflow, which std::istream turns into badbit), so it is never taken
// for the end of the input.
class console_input : public std::streambuf {
  protected:
    int_type underflow() override;

  private:
    char held_ = 0;
};

// Standard output through stdout, noting the first write or flush that fails
// and its reason, for close_console.
class console_output : public std::streambuf {
  protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int_type overflow(int_type byte) override;
    int sync() override;
};

// The end of every run, success or error report: flushes standard output and
// checks it, as GNU coreutils' close_stdout does. When any console write
// failed, writes "korvelan: cannot write to standard output: REASON" to
// standard error and returns false.
bool close_console();

// Writes the report for `message` to `console` and shows it at once: two
// empty lines, "ERROR! " with the bell character, the message, and
// "- Exiting program" and "[Press Any Key]" on lines of their own.
void write_error_report(std::ostream& console, std::string_view message);

// Waits for one key press on standard input. At a terminal the key is read
// without echo and any key ends the wait, Ctrl-C included; the terminal's
// settings are restored afterwards in every case: also when a signal ends
// the process meanwhile, and while the process is stopped (Ctrl-Z from
// outside, SIGTSTP); after a continue the key settings are put back and the
// wait goes on. On Windows the key is read with _getch, and a Ctrl-C or
// Ctrl-Break that the console delivers as a break instead ends the process
// at once with exit status 1, as the key would. Otherwise one byte is read.
// When the input has already ended or failed there is nothing to wait for.
void wait_for_key(bool input_ended);

// Writes the report to standard output, waits for a key, checks the console
// (close_console) and ends the process with exit status 1. Does not return.
[[noreturn]] void fatal_error(std::string_view message, bool input_ended);

}  // namespace support
