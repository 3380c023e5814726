// The system interface on POSIX systems: descriptors, signals and the terminal.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/platform.h"

namespace platform {
namespace {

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
void read_key_at_terminal(int (*read_byte)()) {
    key_settings = settings_before_wait;
    key_settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    key_settings.c_iflag &= ~static_cast<tcflag_t>(IXON);
    key_settings.c_cc[VMIN] = 1;
    key_settings.c_cc[VTIME] = 0;

    const key_wait_handlers handlers;
    waiting = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &key_settings);
    read_byte();
    waiting = 0;
    // Dropping input that is still pending also drops the rest of a key
    // that sends several bytes, so none of it reaches the shell.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &settings_before_wait);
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
            std::_Exit(1);
        }
    }
    // Beyond the limit a write fails with EFBIG and is reported like any other.
    std::signal(SIGXFSZ, SIG_IGN);
}

void read_key(int (*read_byte)()) {
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &settings_before_wait) == 0) {
        read_key_at_terminal(read_byte);
    } else {
        read_byte();
    }
}

}  // namespace platform
