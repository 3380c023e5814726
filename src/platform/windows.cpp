// The system interface on Windows (the C run-time and the console API).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <conio.h>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/platform.h"

namespace platform {
namespace {

// Ctrl-C and Ctrl-Break during the wait end it as any key does, with exit
// status 1. A console may deliver them as a break event rather than as a key
// (Ctrl-Break always, Ctrl-C under wine), whose default handling would end
// the process with another status, under wine even 0. The report has been
// shown and no file is open, so nothing is left to write.
BOOL WINAPI end_wait_on_break(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        ExitProcess(1);
    }
    return FALSE;
}

}  // namespace

// No file size signal; the standard descriptors are not checked here.
void prepare_process() {
    _setmode(_fileno(stdin), _O_BINARY);
}

int descriptor_of(std::FILE* stream) {
    return _fileno(stream);
}

std::ptrdiff_t write_some(int descriptor, const char* bytes, std::size_t length) {
    // _write takes an unsigned int count; the caller writes the rest.
    const unsigned int chunk = length < (1u << 30) ? static_cast<unsigned int>(length) : 1u << 30;
    return _write(descriptor, bytes, chunk);
}

// One key at the console, without echo (_getch reads Ctrl-C as a key).
void read_key(int (*read_byte)()) {
    SetConsoleCtrlHandler(end_wait_on_break, TRUE);
    if (_isatty(_fileno(stdin))) {
        _getch();
    } else {
        read_byte();
    }
    SetConsoleCtrlHandler(end_wait_on_break, FALSE);
}

}  // namespace platform
