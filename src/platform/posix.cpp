// The system interface on POSIX systems: descriptors, signals and the terminal.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/platform.h"

namespace platform {
namespace {

// The terminal's own settings, and the settings held for a while (the
// dialogue's whole lines, or the key wait's single key), for the signal
// handlers; `holding` while the held settings are meant to hold.
termios own_settings;
termios held_settings;
volatile std::sig_atomic_t holding = 0;

// The signals a handler can catch whose default action ends the process;
// the real-time signals are added in terminal_handlers.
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
    tcsetattr(STDIN_FILENO, TCSANOW, &own_settings);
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

// Ctrl-Z: the terminal gets its own settings back for the shell, then the
// process stops. When it is continued, the held settings return. (A process
// whose group has no parent in the session is not stopped: the system
// discards the stop, and the wait simply goes on.)
void restore_terminal_and_stop(int signal_number) {
    const int saved_errno = errno;
    tcsetattr(STDIN_FILENO, TCSANOW, &own_settings);
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, signal_number);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // stops here until continued
    install(signal_number, restore_terminal_and_stop);
    if (holding) {
        tcsetattr(STDIN_FILENO, TCSANOW, &held_settings);
    }
    errno = saved_errno;
}

// A continue after any stop (also SIGSTOP, which no handler sees): the shell
// may have reset the terminal meanwhile, so the held settings must return
// (one key ends the wait again, the dialogue again reads whole lines).
void resume_held_settings(int) {
    const int saved_errno = errno;
    if (holding) {
        tcsetattr(STDIN_FILENO, TCSANOW, &held_settings);
    }
    errno = saved_errno;
}

// The handlers while settings are held, and the actions they replaced.
// Signals that are ignored (as nohup does with SIGHUP) stay ignored: they end
// nothing.
class terminal_handlers {
  public:
    void take_all() {
        for (const int signal_number : ending_signals) {
            take(signal_number, restore_terminal_and_end);
        }
#ifdef SIGRTMIN
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            take(signal_number, restore_terminal_and_end);
        }
#endif
        take(SIGTSTP, restore_terminal_and_stop);
        take(SIGCONT, resume_held_settings);
    }
    void give_back() {
        for (int i = 0; i < count_; ++i) {
            sigaction(taken_[i].signal_number, &taken_[i].previous, nullptr);
        }
        count_ = 0;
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

terminal_handlers handlers;

// Puts `settings` on the terminal until release_terminal, the terminal's own
// settings (own_settings) kept for the signal handlers to put back.
void hold_terminal(const termios& settings) {
    held_settings = settings;
    handlers.take_all();
    holding = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &held_settings);
}

// `when`: TCSANOW, or TCSAFLUSH to drop the input not read yet.
void release_terminal(int when) {
    holding = 0;
    tcsetattr(STDIN_FILENO, when, &own_settings);
    handlers.give_back();
}

// One key, as the terminal sends it, without echo: no line editing, no
// signal keys (Ctrl-C arrives as a byte), no flow control, no quoting key.
void read_key_at_terminal(int (*read_byte)()) {
    termios key_settings = own_settings;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;

    hold_terminal(key_settings);
    read_byte();
    // Dropping input that is still pending also drops the rest of a key
    // that sends several bytes, so none of it reaches the shell.
    release_terminal(TCSAFLUSH);
}

// "standard input" and so on, for messages.
const char* standard_name(int descriptor) {
    switch (descriptor) {
        case STDIN_FILENO:
            return "input";
        case STDOUT_FILENO:
            return "output";
        default:
            return "error";
    }
}

}  // namespace

// A closed standard descriptor is opened on the null device in the mode that
// makes its use fail (open() takes the lowest free descriptor, the closed
// one); a file size limit becomes a failed write.
void prepare_process() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int mode = descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY;
        if (open("/dev/null", mode) != descriptor) {
            // Standard error says it, unless it is the one closed.
            std::fprintf(stderr,
                         "korvelan: standard %s is closed and cannot be replaced by /dev/null: "
                         "%s\n",
                         standard_name(descriptor), std::strerror(errno));
            std::_Exit(1);
        }
    }
    // Beyond the limit a write fails with EFBIG and is reported like any other.
    std::signal(SIGXFSZ, SIG_IGN);
}

// A terminal that is gone fails every request with EIO, where a file, a pipe
// or the null device is no terminal at all (ENOTTY).
empty_read after_empty_read() {
    termios now;
    if (tcgetattr(STDIN_FILENO, &now) != 0) {
        return errno == EIO ? empty_read::failed : empty_read::ended;
    }
    if ((now.c_lflag & ICANON) != 0) {
        return empty_read::ended;
    }
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    poll(&input, 1, -1);
    return empty_read::try_again;
}

bool is_console_file(const std::string& file_name) {
    struct stat named = {};
    if (stat(file_name.c_str(), &named) != 0 ||
        !(S_ISREG(named.st_mode) || S_ISFIFO(named.st_mode) || S_ISSOCK(named.st_mode))) {
        return false;
    }
    for (const int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat console = {};
        if (fstat(descriptor, &console) == 0 && console.st_dev == named.st_dev &&
            console.st_ino == named.st_ino) {
            return true;
        }
    }
    return false;
}

line_input::line_input() {
    termios now;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &now) != 0 ||
        (now.c_lflag & ICANON) != 0) {
        return;
    }
    own_settings = now;
    termios lines = now;
    lines.c_lflag |= ICANON | ISIG | IEXTEN | ECHO | ECHOE | ECHOK;
    lines.c_iflag |= ICRNL;
    lines.c_iflag &= ~static_cast<tcflag_t>(INLCR | IGNCR);
    hold_terminal(lines);
}

line_input::~line_input() {
    if (holding) {
        release_terminal(TCSANOW);
    }
}

void read_key(int (*read_byte)()) {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &own_settings) == 0) {
        read_key_at_terminal(read_byte);
    } else {
        read_byte();
    }
}

// SIGPIPE is held back during the write: a reader of the file that has quit
// fails it with EPIPE. The signal it left pending is discarded (an ignored
// signal is never delivered) before it could end the process.
std::ptrdiff_t write_some(int descriptor, const char* bytes, std::size_t length) {
    sigset_t pipe_signal;
    sigset_t previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_signal, &previous);
    const ssize_t written = write(descriptor, bytes, length);
    const int error = errno;
    if (written < 0 && error == EPIPE) {
        struct sigaction ignore = {};
        struct sigaction action = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, &action);
        sigaction(SIGPIPE, &action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return static_cast<std::ptrdiff_t>(written);
}

}  // namespace platform
