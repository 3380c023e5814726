#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <stdexcept>

#include "program.h"
#include "spawn.h"

extern char** environ;

namespace harness {

using namespace std::string_literals;

std::vector<std::string> korvelan_command;
bool windows_program = false;

bool under_emulator() {
    return korvelan_command.size() > 1;
}

bool deadline::over(int ms, std::chrono::steady_clock::time_point until) const {
    if (std::chrono::steady_clock::now() < until) {
        return false;
    }
    if (ms > 0 && until == at_) {
        ADD_FAILURE() << "the deadline came within a wait of " << ms << " ms";
    }
    return true;
}

int spawn_korvelan(pid_t& pid, const fs::path& folder, const wrapper& wrapped,
                   const std::vector<std::string>& extra, int input, int output,
                   const char* terminal, bool own_session) {
    std::vector<std::string> storage = wrapped;
    storage.insert(storage.end(), korvelan_command.begin(), korvelan_command.end());
    storage.insert(storage.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);  // the test ignores it, the program must not
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    short flags = POSIX_SPAWN_SETSIGDEF;
    if (terminal != nullptr) {
        // A session of its own, whose first terminal opened becomes its
        // controlling terminal.
        if (own_session) {
            flags |= POSIX_SPAWN_SETSID;
        } else {
            flags |= POSIX_SPAWN_SETPGROUP;
            posix_spawnattr_setpgroup(&attributes, 0);
        }
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal,
                                         own_session ? O_RDWR : O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO);
    } else {
        posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    }
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_setflags(&attributes, flags);
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return error;
}

void record_exit(int wait_status, outcome& result) {
    result.ended = true;
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.signal = WTERMSIG(wait_status);
    }
}

korvelan_process::korvelan_process(const fs::path& folder, const std::vector<std::string>& extra,
                                   const wrapper& wrapped, int patience)
    : deadline_(patience) {
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    const int error = spawn_korvelan(pid_, folder, wrapped, extra, input[0], output[1]);
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    output_ = output[0];
    if (error != 0) {
        throw std::runtime_error("cannot start korvelan: "s + std::strerror(error));
    }
}

korvelan_process::~korvelan_process() {
    close_input();
    if (output_ >= 0) {
        close(output_);
    }
    if (!result.ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void korvelan_process::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(input_, bytes.data(), bytes.size());
        if (n <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void korvelan_process::close_input() {
    if (input_ >= 0) {
        close(input_);
        input_ = -1;
    }
}

void korvelan_process::signal(int number) {
    if (!result.ended) {
        kill(pid_, number);
    }
}

bool korvelan_process::wait_for_console(std::string_view text, int ms) {
    return collect(ms, [&] { return result.console.find(text) != std::string::npos; });
}

bool korvelan_process::wait_for_end(int ms) {
    return collect(ms, [&] {
        int status = 0;
        if (output_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
            record_exit(status, result);
        }
        return result.ended;
    });
}

bool korvelan_process::collect(int ms, const std::function<bool()>& done) {
    const auto until = deadline_.within(ms);
    while (!done()) {
        if (deadline_.over(ms, until)) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (output_ < 0) {
            usleep(2000);
            continue;
        }
        pollfd ready = {output_, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 50))) > 0) {
            char chunk[4096];
            const ssize_t n = read(output_, chunk, sizeof chunk);
            if (n > 0) {
                result.console.append(chunk, static_cast<std::size_t>(n));
            } else {
                close(output_);
                output_ = -1;
            }
        }
    }
    return true;
}

outcome run_korvelan(const fs::path& folder, std::string_view input,
                     const std::vector<std::string>& extra, const wrapper& wrapped) {
    korvelan_process process(folder, extra, wrapped);
    process.send(input);
    process.close_input();
    EXPECT_TRUE(process.wait_for_end()) << "korvelan did not end; console so far:\n"
                                        << process.result.console;
    return process.result;
}

outcome run_with_descriptors(const fs::path& folder, const int (&streams)[3],
                             const wrapper& wrapped, const std::vector<std::string>& environment) {
    std::vector<std::string> storage = wrapped;
    storage.insert(storage.end(), korvelan_command.begin(), korvelan_command.end());
    std::vector<char*> argv;
    for (std::string& arg : storage) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    std::vector<std::string> variables = environment;
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        envp.push_back(*variable);
    }
    for (std::string& variable : variables) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int target = 0; target < 3; ++target) {
        if (streams[target] < 0) {
            posix_spawn_file_actions_addclose(&actions, target);
        } else {
            posix_spawn_file_actions_adddup2(&actions, streams[target], target);
        }
    }
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t default_signals;
    sigemptyset(&default_signals);
    sigaddset(&default_signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &default_signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    outcome result;
    if (error != 0) {
        ADD_FAILURE() << "cannot start korvelan: " << std::strerror(error);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) != pid) {
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ADD_FAILURE() << "korvelan did not end";
            return result;
        }
        usleep(2000);
    }
    record_exit(status, result);
    return result;
}

descriptors::~descriptors() {
    for (const int opened : opened_) {
        close(opened);
    }
}

int descriptors::open_path(const fs::path& path, int flags) {
    const int opened = open(path.c_str(), flags | O_CLOEXEC, 0644);
    if (opened < 0) {
        throw std::runtime_error("cannot open " + path.string());
    }
    opened_.push_back(opened);
    return opened;
}

int descriptors::text(const fs::path& path, const std::string& content) {
    write_file(path, content);
    return open_path(path, O_RDONLY);
}

int pipe_holding(descriptors& opened, const std::string& content) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe");
    }
    opened.adopt(ends[0]);
    const bool written =
        write(ends[1], content.data(), content.size()) == static_cast<ssize_t>(content.size());
    close(ends[1]);
    if (!written) {
        throw std::runtime_error("cannot fill the pipe");
    }
    return ends[0];
}

std::string drain(int descriptor) {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(descriptor, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace harness
