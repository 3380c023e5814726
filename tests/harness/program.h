// korvelan as a process: the command that starts it, a run with pipes on its
// standard input and output, a run on descriptors the case chooses, and how
// it ended. Every wait has a deadline, so a case whose program never does
// what it waits for fails instead of hanging.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "files.h"

namespace harness {

// The command that starts korvelan: an emulator with its arguments, if any,
// then the program (set from the test program's command line).
extern std::vector<std::string> korvelan_command;

// korvelan is the Windows program, run under wine.
extern bool windows_program;

// True when korvelan runs under an emulator (the aarch64 phase): a library
// of the test's machine cannot be loaded into it.
bool under_emulator();

// Generous: under an emulator or a sanitizer the program runs much slower,
// and the largest job writes 2.5 MB.
constexpr int patience_ms = 120000;

// A short dialogue and a key wait, from the program's start (under wine some
// seconds) to its end: the deadline of a terminal session, and of a process
// that a case drives answer by answer.
constexpr int dialogue_patience_ms = 20000;

// A wait's length that means: until the deadline of the process or session.
constexpr int until_deadline = -1;

// Exit status of a child that could not prepare its case before starting korvelan.
constexpr int setup_refused = 121;

// How a run ended.
struct outcome {
    bool ended = false;  // within the time allowed
    int status = -1;     // exit status; -1 when a signal ended it
    int signal = 0;
    std::string console;
};

// A command put in front of korvelan's to prepare a case (another user, a
// mount namespace); empty for most.
using wrapper = std::vector<std::string>;

// The moment a process or session gives up waiting, and the end of one wait
// within it.
class deadline {
  public:
    explicit deadline(int ms)
        : at_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}

    // `ms` milliseconds from now, but not past the deadline; until_deadline:
    // the deadline itself.
    std::chrono::steady_clock::time_point within(int ms) const {
        if (ms == until_deadline) {
            return at_;
        }
        return std::min(at_, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
    }

    // True when the wait has reached its end `until`: then the wait is over,
    // unmet. A wait of a length of its own that the deadline cut short is a
    // failure of the case, since what it watched for was not watched to the end.
    bool over(int ms, std::chrono::steady_clock::time_point until) const;

  private:
    std::chrono::steady_clock::time_point at_;
};

// korvelan with pipes on its standard input and output; standard error stays
// the test's, so sanitizer reports show in the test log. Killed at the end
// of the scope if it has not ended.
class korvelan_process {
  public:
    explicit korvelan_process(const fs::path& folder, const std::vector<std::string>& extra = {},
                              const wrapper& wrapped = {}, int patience = patience_ms);
    korvelan_process(const korvelan_process&) = delete;
    korvelan_process& operator=(const korvelan_process&) = delete;
    ~korvelan_process();

    // Sends bytes to the program; a program that has already ended takes none.
    void send(std::string_view bytes);

    void close_input();

    // Sends the signal to the program (to the emulator that runs it).
    void signal(int number);

    // Collects the console until `text` appears in it; false when it does not
    // within `ms` milliseconds or by the deadline.
    bool wait_for_console(std::string_view text, int ms = until_deadline);

    // Collects the console until the program ends; false when it does not
    // within `ms` milliseconds or by the deadline.
    bool wait_for_end(int ms = until_deadline);

    outcome result;

  private:
    bool collect(int ms, const std::function<bool()>& done);

    deadline deadline_;
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// Runs korvelan in `folder` with `input` as its whole standard input.
outcome run_korvelan(const fs::path& folder, std::string_view input,
                     const std::vector<std::string>& extra = {}, const wrapper& wrapped = {});

// Runs korvelan in `folder` with the given descriptors as its standard input,
// output and error (-1: closed) and `environment` added to the test's.
outcome run_with_descriptors(const fs::path& folder, const int (&streams)[3],
                             const wrapper& wrapped = {},
                             const std::vector<std::string>& environment = {});

// Descriptors for run_with_descriptors, closed at the end of the case.
class descriptors {
  public:
    descriptors() = default;
    descriptors(const descriptors&) = delete;
    descriptors& operator=(const descriptors&) = delete;
    ~descriptors();

    int open_path(const fs::path& path, int flags);
    // Takes a descriptor opened otherwise, to be closed with the others.
    void adopt(int descriptor) { opened_.push_back(descriptor); }
    // A file with `text` in it, open for reading.
    int text(const fs::path& path, const std::string& content);

  private:
    std::vector<int> opened_;
};

// A pipe holding `content`, its writing end closed: the reading end.
int pipe_holding(descriptors& opened, const std::string& content);

// All that is in a pipe whose every writer has ended.
std::string drain(int descriptor);

}  // namespace harness
