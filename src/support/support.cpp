#include "support/support.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

#ifdef _WIN32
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
#else
#include <termios.h>
#include <unistd.h>

#include <csignal>
#endif

namespace support {
namespace {

#ifdef _WIN32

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

// One key at the console, without echo (_getch reads Ctrl-C as a key);
// otherwise one byte of standard input.
void read_key() {
    SetConsoleCtrlHandler(end_wait_on_break, TRUE);
    if (_isatty(_fileno(stdin))) {
        _getch();
    } else {
        std::getc(stdin);
    }
    SetConsoleCtrlHandler(end_wait_on_break, FALSE);
}

#else

// The terminal's settings from before the wait, for the signal handler.
termios settings_before_wait;

// Signals that can still end the process while the keyboard's own are off.
constexpr int ending_signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr int ending_signal_count = sizeof ending_signals / sizeof ending_signals[0];

void restore_terminal_and_end(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &settings_before_wait);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
}

// One key, as the terminal sends it, without echo: no line editing, no
// signal keys (Ctrl-C arrives as a byte), no flow control, no quoting key.
void read_key_at_terminal() {
    termios key_settings = settings_before_wait;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;

    struct sigaction restore = {};
    restore.sa_handler = restore_terminal_and_end;
    sigemptyset(&restore.sa_mask);
    struct sigaction previous[ending_signal_count];
    for (int i = 0; i < ending_signal_count; ++i) {
        sigaction(ending_signals[i], &restore, &previous[i]);
    }
    tcsetattr(STDIN_FILENO, TCSANOW, &key_settings);
    std::getc(stdin);
    // Dropping input that is still pending also drops the rest of a key
    // that sends several bytes, so none of it reaches the shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &settings_before_wait);
    for (int i = 0; i < ending_signal_count; ++i) {
        sigaction(ending_signals[i], &previous[i], nullptr);
    }
}

void read_key() {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings_before_wait) == 0) {
        read_key_at_terminal();
    } else {
        std::getc(stdin);
    }
}

#endif

}  // namespace

void read_input_as_bytes() {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
}

void write_error_report(std::ostream& console, std::string_view message) {
    console << "\n\nERROR! \a\n" << message << "\n- Exiting program\n[Press Any Key]\n";
    console.flush();
}

void wait_for_key(bool input_ended) {
    if (!input_ended) {
        read_key();
    }
}

void fatal_error(std::string_view message, bool input_ended) {
    write_error_report(std::cout, message);
    wait_for_key(input_ended);
    std::exit(1);
}

}  // namespace support
