// The terminal on POSIX systems: what an empty read means, whole lines at a
// terminal left without line editing, one key without echo, and the
// terminal's own settings put back whenever a signal ends or stops the
// process meanwhile.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/platform.h"
#include "platform/posix_process.h"

namespace platform {
namespace {

// The terminal's own settings, and the settings held for a while (the
// dialogue's whole lines, or the key wait's single key), for the signal
// handlers; `holding` while the held settings are meant to hold.
termios own_settings;
termios held_settings;
volatile std::sig_atomic_t holding = 0;

void restore_terminal_and_end(int signal_number) {
    tcsetattr(STDIN_FILENO, TCSANOW, &own_settings);
    std::signal(signal_number, SIG_DFL);
    // Delivered with its default action once the handler returns.
    std::raise(signal_number);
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
    posix::install_handler(signal_number, restore_terminal_and_stop);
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

// Puts `settings` on the terminal until release_terminal, the terminal's own
// settings (own_settings) kept for the signal handlers to put back.
void hold_terminal(const termios& settings) {
    held_settings = settings;
    posix::take_signals(
        {restore_terminal_and_end, restore_terminal_and_stop, resume_held_settings});
    holding = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &held_settings);
}

// `when`: TCSANOW, or TCSAFLUSH to drop the input not read yet.
void release_terminal(int when) {
    holding = 0;
    tcsetattr(STDIN_FILENO, when, &own_settings);
    posix::give_back_signals();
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
    // Whatever was typed or pasted at the wait and is still pending at the
    // terminal (beyond what the read took into its buffer) is dropped, so
    // none of it reaches the shell as a command.
    release_terminal(TCSAFLUSH);
}

}  // namespace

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

// A terminal or the program that started korvelan outlives it.
bool console_closes_with_program() {
    return false;
}

}  // namespace platform
