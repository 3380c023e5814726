// The process on POSIX systems: the standard descriptors, the file size
// signal, and the signals taken over while the terminal is held.
#include "platform/posix_process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace platform {
namespace {

// The signals a handler can catch whose default action ends the process;
// the real-time signals are added in take_signals.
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

// The signals taken over and the actions they had.
struct taken_signal {
    int signal_number;
    struct sigaction previous;
};
constexpr int max_taken = 128;
taken_signal taken[max_taken] = {};
int taken_count = 0;

void take(int signal_number, void (*handler)(int)) {
    struct sigaction previous = {};
    if (taken_count == max_taken || sigaction(signal_number, nullptr, &previous) != 0 ||
        previous.sa_handler == SIG_IGN) {
        return;
    }
    posix::install_handler(signal_number, handler);
    taken[taken_count++] = {signal_number, previous};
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

namespace posix {

void install_handler(int signal_number, void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(signal_number, &action, nullptr);
}

void take_signals(const signal_handlers& handlers) {
    for (const int signal_number : ending_signals) {
        take(signal_number, handlers.ending);
    }
#ifdef SIGRTMIN
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        take(signal_number, handlers.ending);
    }
#endif
    take(SIGTSTP, handlers.stop);
    take(SIGCONT, handlers.resume);
}

void give_back_signals() {
    for (int i = 0; i < taken_count; ++i) {
        sigaction(taken[i].signal_number, &taken[i].previous, nullptr);
    }
    taken_count = 0;
}

}  // namespace posix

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

}  // namespace platform
