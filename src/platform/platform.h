// What korvelan needs from the operating system, in one place: a process fit
// to run, its standard input read as bytes, a file written through its
// descriptor, and one key read at the console. The build chooses the file
// that implements it: posix.cpp, windows.cpp, or wasi.cpp for a WebAssembly
// build; no other file of the program asks which system it runs on.
#pragma once

#include <cstddef>
#include <cstdio>

namespace platform {

// Makes the process fit to run, before anything is read or written:
// - descriptors 0, 1 and 2 are open, so the scene file never takes the
//   console's place: a closed one is opened on the null device in the mode
//   that makes its use fail (write-only for 0, read-only for 1 and 2), so a
//   closed standard input reads as a failed read and a closed standard output
//   as a console that cannot be written;
// - a file size limit (SIGXFSZ) shows as a failed write, not as the end of
//   the process; SIGPIPE keeps its action, so a console reader that quits
//   ends the program as it does any filter;
// - standard input is read as bytes: on Windows the C run-time would turn
//   CR LF into LF and stop at Ctrl-Z, so the line reader applies its own
//   rules on every platform, while console output keeps the platform's text
//   line ends.
// Ends the process with status 1 when a closed descriptor cannot be opened.
void prepare_process();

// The descriptor of a stream over a file; -1 for a stream in memory.
int descriptor_of(std::FILE* stream);

// One write of up to `length` bytes to a descriptor: how many were written,
// or -1 with errno set (EINTR for a write interrupted by a signal).
std::ptrdiff_t write_some(int descriptor, const char* bytes, std::size_t length);

// Waits for one key on standard input; `read_byte` reads one byte of it as
// the console does. At a terminal the key is read without echo and any key
// ends the wait, Ctrl-C included; the terminal's settings are restored
// afterwards in every case: also when a signal ends the process meanwhile,
// and while the process is stopped (Ctrl-Z from outside, SIGTSTP); after a
// continue the key settings are put back and the wait goes on. On Windows
// the key is read with _getch, and a Ctrl-C or Ctrl-Break that the console
// delivers as a break instead ends the process at once with exit status 1,
// as the key would. Otherwise one byte is read with `read_byte`.
void read_key(int (*read_byte)());

}  // namespace platform
