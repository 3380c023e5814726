#include "support/support.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#endif

namespace support {
namespace {

// What std::istream turns into its bad state.
struct read_failure {};

// The first failure of a console write: its error number, or 0 when none
// failed (set to EIO when the library left no number).
int console_error = 0;

void note_console_failure() {
    if (console_error == 0) {
        console_error = errno != 0 ? errno : EIO;
    }
}

// One byte of standard input, a read interrupted by a signal tried again:
// EOF at the end of the input or after a failed read (ferror tells which).
int next_byte() {
    for (;;) {
        errno = 0;
        const int byte = std::getc(stdin);
        if (byte != EOF || !std::ferror(stdin) || errno != EINTR) {
            return byte;
        }
        std::clearerr(stdin);
    }
}

#ifdef _WIN32

// Windows: standard input as bytes; no file size signal; its standard
// descriptors are not checked here.
void prepare_platform() {
    _setmode(_fileno(stdin), _O_BINARY);
}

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
        next_byte();
    }
    SetConsoleCtrlHandler(end_wait_on_break, FALSE);
}

#else

// A closed standard descriptor is opened on the null device in the mode that
// makes its use fail (open() takes the lowest free descriptor, the closed
// one); a file size limit becomes a failed write.
void prepare_platform() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int mode = descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        if (open("/dev/null", mode) != descriptor) {
            std::_Exit(1);
        }
    }
    // Beyond the limit a write fails with EFBIG and is reported like any other.
    std::signal(SIGXFSZ, SIG_IGN);
}

// The terminal's settings from before the wait and those of the wait, for
// the signal handlers; `waiting` while the key settings are meant to hold.
termios settings_before_wait;
termios key_settings;
volatile std::sig_atomic_t waiting = 0;

// The signals a handler can catch whose default action ends the process;
// the real-time signals are added in key_wait_handlers.
constexpr int ending_signals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV,
    SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS, SIGXFSZ,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
};

void restore_terminal_and_end(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &settings_before_wait);
    std::signal(signal_number, SIG_DFL);
    // Delivered with its default action once the handler returns.
    std::raise(signal_number);
}

void install(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

// Ctrl-Z from outside: the terminal gets its settings back for the shell,
// then the process stops. When it is continued, the key settings return.
// (A process whose group has no parent in the session is not stopped: the
// system discards the stop, and the wait simply goes on.)
void restore_terminal_and_stop(int signal_number) {
    const int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &settings_before_wait);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until continued
    install(signal_number, restore_terminal_and_stop);
    if (waiting) {
        tcsetattr(STDIN_FILENO, TCSANOW, &key_settings);
    }
    errno = saved_errno;
}

// A continue after any stop (also SIGSTOP, which no handler sees): the shell
// may have reset the terminal meanwhile, so one key must again end the wait.
void resume_key_settings(int) {
    const int saved_errno = errno;
    if (waiting) {
        tcsetattr(STDIN_FILENO, TCSANOW, &key_settings);
    }
    errno = saved_errno;
}

// The handlers of the wait, and the actions they replaced. Signals that are
// ignored (as nohup does with SIGHUP) stay ignored: they end nothing.
class key_wait_handlers {
  public:
    key_wait_handlers() {
        for (const int signal_number : ending_signals) {
            take(signal_number, restore_terminal_and_end);
        }
#ifdef SIGRTMIN
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            take(signal_number, restore_terminal_and_end);
        }
#endif
        take(SIGTSTP, restore_terminal_and_stop);
        take(SIGCONT, resume_key_settings);
    }
    key_wait_handlers(const key_wait_handlers&) = delete;
    key_wait_handlers& operator=(const key_wait_handlers&) = delete;
    ~key_wait_handlers() {
        for (int i = 0; i < count_; ++i) {
            sigaction(taken_[i].signal_number, &taken_[i].previous, nullptr);
        }
    }

  private:
    void take(int signal_number, void (*handler)(int)) {
        struct sigaction previous = {};
        if (count_ == max_taken || sigaction(signal_number, nullptr, &previous) != 0 ||
            previous.sa_handler == SIG_IGN) {
            return;
        }
        install(signal_number, handler);
        taken_[count_++] = {signal_number, previous};
    }

    struct taken_signal {
        int signal_number;
        struct sigaction previous;
    };
    static constexpr int max_taken = 128;
    taken_signal taken_[max_taken] = {};
    int count_ = 0;
};

// One key, as the terminal sends it, without echo: no line editing, no
// signal keys (Ctrl-C arrives as a byte), no flow control, no quoting key.
void read_key_at_terminal() {
    key_settings = settings_before_wait;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;

    const key_wait_handlers handlers;
    waiting = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &key_settings);
    next_byte();
    waiting = 0;
    // Dropping input that is still pending also drops the rest of a key
    // that sends several bytes, so none of it reaches the shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &settings_before_wait);
}

void read_key() {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings_before_wait) == 0) {
        read_key_at_terminal();
    } else {
        next_byte();
    }
}

#endif

}  // namespace

console_input::int_type console_input::underflow() {
    if (gptr() < egptr()) {
        return traits_type::to_int_type(*gptr());
    }
    const int byte = next_byte();
    if (byte == EOF) {
        if (std::ferror(stdin)) {
            throw read_failure();
        }
        return traits_type::eof();
    }
    held_ = static_cast<char>(byte);
    setg(&held_, &held_, &held_ + 1);
    return traits_type::to_int_type(held_);
}

std::streamsize console_output::xsputn(const char* bytes, std::streamsize count) {
    errno = 0;
    const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout);
    if (written != static_cast<std::size_t>(count)) {
        note_console_failure();
    }
    return static_cast<std::streamsize>(written);
}

console_output::int_type console_output::overflow(int_type byte) {
    if (traits_type::eq_int_type(byte, traits_type::eof())) {
        return traits_type::not_eof(byte);
    }
    const char one = traits_type::to_char_type(byte);
    return xsputn(&one, 1) == 1 ? byte : traits_type::eof();
}

int console_output::sync() {
    errno = 0;
    if (std::fflush(stdout) != 0) {
        note_console_failure();
        return -1;
    }
    return 0;
}

void prepare_process() {
    prepare_platform();
    // Never destroyed: std::cin and std::cout use them until the very end.
    std::cin.rdbuf(new console_input);
    std::cout.rdbuf(new console_output);
}

bool close_console() {
    std::cout.flush();
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        note_console_failure();
    }
    if (console_error == 0) {
        return true;
    }
    std::fprintf(stderr, "korvelan: cannot write to standard output: %s\n",
                 std::strerror(console_error));
    return false;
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
    close_console();
    std::exit(1);
}

}  // namespace support
