// What korvelan needs from the operating system, in one place: a process fit
// to run, its standard input read as bytes and as whole lines, a file opened
// by name that is none of the console's and written through its descriptor,
// one key read at the console, and whether the console window closes with
// the program. The build chooses the files that implement it:
// posix_process.cpp, posix_terminal.cpp and posix_files.cpp, windows.cpp, or
// wasi.cpp for a WebAssembly build; no other file of the program asks which
// system it runs on.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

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
// When a closed descriptor cannot be opened, writes
// "korvelan: standard input is closed and cannot be replaced by /dev/null: REASON"
// (or output, or error) to standard error where it can, and ends the process
// with status 1.
void prepare_process();

// What a read of standard input that returned no bytes means.
enum class empty_read {
    ended,      // the end of the input: of a file or pipe, or Ctrl-D at a terminal
    failed,     // the terminal is gone (a hang-up): a failed read, errno tells why
    try_again,  // a terminal without line editing had nothing yet; it has now
};

// Tells what the read of standard input that just returned no bytes means.
// At a terminal without line editing, whose reads may return nothing before
// anything was typed, it waits until there is input to read.
empty_read after_empty_read();

// While it lives, a terminal at standard input that was left without line
// editing (stty -icanon, as a full-screen program that ended abruptly leaves
// it) reads whole lines again, as any terminal does: with line editing,
// echo, Enter as the line end and the signal keys. Its own settings come
// back at the end of the scope and whenever a signal ends or stops the
// process meanwhile; after a continue the line settings return. Changes
// nothing at a terminal with line editing, or when standard input is none.
class line_input {
  public:
    line_input();
    line_input(const line_input&) = delete;
    line_input& operator=(const line_input&) = delete;
    ~line_input();
};

// Whether the name reaches the very file that standard input, output or
// error is, where the scene would mix with the console text or replace the
// answers: a regular file, a FIFO or pipe, or a socket (same device and
// inode; on Windows the same volume and file index). A device (the null
// device, a terminal, NUL, CON) is never one, nor a name that reaches no file.
bool is_console_file(const std::string& file_name);

// Opens the file of that name for writing in binary mode, created or
// emptied, and returns its descriptor; -1 when it cannot be opened (missing
// folder, a folder's name, no permission). The file is written in place: an
// existing file keeps its links and its mode, and a symbolic link leads to
// the file it names. A file on a disk is emptied only once no other
// korvelan run writes it: a second run on the same file waits until the
// first has closed it, and then writes its own whole file (on POSIX
// systems an exclusive lock, on Windows a share mode that keeps other
// writers out; a file system without locks is written without one).
// `waiting` is called once, before such a wait, only when the file is not
// free at once. The file written is the one the name leads to once the
// first run has let go: a file renamed over the name or a name removed
// meanwhile is opened again. A device, a FIFO or a pipe is opened as it is. On Windows the name is read
// in the code page its bytes came in: the console's input code page when
// standard input is a console, the ANSI code page otherwise.
int create_file(const std::string& file_name, const std::function<void()>& waiting);

// One write of up to `length` bytes to a descriptor: how many were written,
// or -1 with errno set (EINTR for a write interrupted by a signal). A pipe or
// FIFO whose reader has quit fails the write with EPIPE and never ends the
// process with SIGPIPE, which stays the console's.
std::ptrdiff_t write_some(int descriptor, const char* bytes, std::size_t length);

// Closes a file that create_file opened. False when the system reports that
// the close failed: bytes it had taken may not have been stored.
bool close_file(int descriptor);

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

// Whether the console window goes away with the program, before anyone has
// read it: on Windows, a console that belongs to this process alone (started
// from Explorer) and is both standard input and standard output. A console
// shared with cmd or PowerShell, a pipe, a file, a script's console and any
// terminal elsewhere stay after the program ends: false.
bool console_closes_with_program();

// The decision on Windows, from what the console reports: the number of
// processes attached to it (GetConsoleProcessList, 0 when the process has
// none) and whether standard input and output are that console.
constexpr bool console_closes_with_program(unsigned long console_processes,
                                           bool input_is_console, bool output_is_console) {
    return console_processes == 1 && input_is_console && output_is_console;
}

}  // namespace platform
