// The process's console: standard input whose failed reads are not its end,
// and the checked standard output.
#pragma once

namespace support {

// Gives std::cin and std::cout the console's own stream buffers, before
// anything is read or written:
// - standard input is read byte by byte through stdin (so the key wait reads
//   what follows the answers); a read interrupted by a signal is tried
//   again; any other failed read puts the reading stream into its bad state,
//   so it is never taken for the end of the input;
// - standard output goes through stdout, and the first write or flush that
//   fails is noted with its reason, for close_console.
void open_console();

// One byte of standard input, a read interrupted by a signal tried again:
// EOF at the end of the input or after a failed read (input_failed() tells
// which). At a terminal, a read that returns nothing is the end of the input
// only when the user ended it (Ctrl-D): a terminal that is gone fails the
// read, and one without line editing is waited on until it has input
// (platform::after_empty_read).
int read_input_byte();

// Whether a read of standard input failed: the stream's error, or a terminal
// that is gone.
bool input_failed();

// The end of every run, success or error report: flushes standard output and
// checks it, as GNU coreutils' close_stdout does. When any console write
// failed, writes "korvelan: cannot write to standard output: REASON" to
// standard error and returns false.
bool close_console();

}  // namespace support
