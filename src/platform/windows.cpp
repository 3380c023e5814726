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

#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

// The name as UTF-16, read in the code page its bytes came in: a console
// delivers typed text in its input code page (an OEM code page, or UTF-8
// after chcp 65001), which the C run-time's fopen would read in the ANSI code
// page. Empty when the bytes are no UTF-8 text where UTF-8 is the code page;
// any other code page reads every byte, as the system reads a narrow name.
std::wstring wide_name(const std::string& file_name) {
    DWORD mode = 0;
    const UINT code_page =
        GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) ? GetConsoleCP() : CP_ACP;
    const DWORD flags = code_page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    const int size = static_cast<int>(file_name.size());
    const int length = MultiByteToWideChar(code_page, flags, file_name.data(), size, nullptr, 0);
    if (length <= 0) {
        return std::wstring();
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(code_page, flags, file_name.data(), size, &wide[0], length);
    return wide;
}

// The volume and index of a file on a disk; false for anything else (a
// device, a pipe, a console).
bool identify(HANDLE handle, BY_HANDLE_FILE_INFORMATION& file) {
    return handle != INVALID_HANDLE_VALUE && handle != nullptr &&
           GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &file);
}

// How long a run waits before it tries again to open a file that another
// run is writing.
constexpr DWORD sharing_retry_ms = 50;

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

empty_read after_empty_read() {
    return empty_read::ended;
}

// A Windows console reads whole lines in every mode the program meets.
line_input::line_input() {}

line_input::~line_input() {}

bool is_console_file(const std::string& file_name) {
    const std::wstring wide = wide_name(file_name);
    if (wide.empty()) {
        return false;
    }
    const HANDLE named =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION file = {};
    const bool on_disk = identify(named, file);
    if (named != INVALID_HANDLE_VALUE) {
        CloseHandle(named);
    }
    if (!on_disk) {
        return false;
    }
    for (const int descriptor : {0, 1, 2}) {
        BY_HANDLE_FILE_INFORMATION console = {};
        if (identify(reinterpret_cast<HANDLE>(_get_osfhandle(descriptor)), console) &&
            console.dwVolumeSerialNumber == file.dwVolumeSerialNumber &&
            console.nFileIndexHigh == file.nFileIndexHigh &&
            console.nFileIndexLow == file.nFileIndexLow) {
            return true;
        }
    }
    return false;
}

// The file is opened without emptying it, and shared with readers only: a
// second korvelan run finds it taken (a sharing violation) and tries again
// until the first run has closed it, saying so once through `waiting`. Each
// try opens the name anew, and an open file can be neither renamed nor
// removed, so the file written is the one the name leads to. Only then is a file on a disk emptied,
// in place, keeping its attributes; a device (NUL, CON) is opened as it is.
// The handle becomes a C run-time descriptor in binary mode.
int create_file(const std::string& file_name, const std::function<void()>& waiting) {
    const std::wstring wide = wide_name(file_name);
    if (wide.empty()) {
        return -1;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    for (bool told = false;; told = true) {
        file = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) {
            break;
        }
        if (!told && waiting) {
            waiting();
        }
        Sleep(sharing_retry_ms);
    }
    if (file == INVALID_HANDLE_VALUE) {
        return -1;
    }
    if (GetFileType(file) == FILE_TYPE_DISK && !SetEndOfFile(file)) {
        CloseHandle(file);
        return -1;
    }
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (descriptor < 0) {
        CloseHandle(file);
    }
    return descriptor;
}

std::ptrdiff_t write_some(int descriptor, const char* bytes, std::size_t length) {
    // _write takes an unsigned int count; the caller writes the rest.
    const unsigned int chunk = length < (1u << 30) ? static_cast<unsigned int>(length) : 1u << 30;
    return _write(descriptor, bytes, chunk);
}

bool close_file(int descriptor) {
    return _close(descriptor) == 0;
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

// GetConsoleProcessList counts this process and every other attached to its
// console: cmd or PowerShell make two or more, a window that Explorer opened
// for korvelan one; without a console it fails and gives 0.
bool console_closes_with_program() {
    DWORD processes[2] = {};
    const DWORD attached = GetConsoleProcessList(processes, 2);
    DWORD mode = 0;
    const bool input = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
    const bool output = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
    return console_closes_with_program(attached, input, output);
}

}  // namespace platform
