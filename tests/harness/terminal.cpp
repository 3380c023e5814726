#include "terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "spawn.h"

namespace harness {

using namespace std::string_literals;

terminal_session::terminal_session(const fs::path& folder, bool own_session,
                                   void (*adjust)(termios*), const wrapper& wrapped, int patience)
    : deadline_(patience) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string terminal_name = ptsname(master_);
    terminal_ = open(terminal_name.c_str(), O_RDWR | O_NOCTTY);
    if (terminal_ < 0 || tcgetattr(terminal_, &initial_settings) != 0) {
        throw std::runtime_error("cannot open the pseudo-terminal");
    }
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(terminal_, F_SETFD, FD_CLOEXEC);
    if (adjust != nullptr) {
        adjust(&initial_settings);
        tcsetattr(terminal_, TCSANOW, &initial_settings);
    }
    const int error =
        spawn_korvelan(pid_, folder, wrapped, {}, -1, -1, terminal_name.c_str(), own_session);
    if (error != 0) {
        throw std::runtime_error("cannot start korvelan: "s + std::strerror(error));
    }
}

terminal_session::~terminal_session() {
    if (!result.ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    hang_up();
}

void terminal_session::hang_up() {
    if (master_ >= 0) {
        close(terminal_);
        close(master_);
        terminal_ = -1;
        master_ = -1;
    }
}

bool terminal_session::wait_for_screen_ending(std::string_view text, int ms) {
    return collect(ms, [&] {
        return result.console.size() >= text.size() &&
               result.console.compare(result.console.size() - text.size(), text.size(), text) == 0;
    });
}

bool terminal_session::wait_for_screen(const std::function<bool(const std::string&)>& shown,
                                       int ms) {
    return collect(ms, [&] { return shown(result.console); });
}

bool terminal_session::wait_for_end(int ms) {
    const bool ended = collect(ms, [&] {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            record_exit(status, result);
        }
        return result.ended;
    });
    collect(0, [] { return false; });  // what is still on its way
    return ended;
}

bool terminal_session::wait_for_settings(const std::function<bool(const termios&)>& check, int ms) {
    return collect(ms, [&] { return check(settings()); });
}

void terminal_session::type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void terminal_session::send_signal(int signal_number) {
    kill(pid_, signal_number);
}

bool terminal_session::wait_for_stop(int ms) {
    return collect(ms, [&] {
        int status = 0;
        return waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status);
    });
}

void terminal_session::set_settings(const termios& settings) {
    tcsetattr(terminal_, TCSANOW, &settings);
}

termios terminal_session::settings() const {
    termios now = {};
    tcgetattr(terminal_, &now);
    return now;
}

bool terminal_session::collect(int ms, const std::function<bool()>& done) {
    const auto until = deadline_.within(ms);
    for (;;) {
        pollfd ready = {master_, POLLIN, 0};
        while (poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
            char chunk[4096];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0) {
                break;
            }
            result.console.append(chunk, static_cast<std::size_t>(n));
        }
        if (done()) {
            return true;
        }
        if (deadline_.over(ms, until)) {
            return false;
        }
        poll(&ready, 1, 10);
    }
}

std::string on_screen(const std::string& text) {
    return replaced(text, "\n", "\r\n");
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace harness
