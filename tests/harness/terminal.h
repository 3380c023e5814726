// korvelan at a pseudo-terminal: the screen read as the program shows it,
// keys typed, signals sent and the terminal's settings watched, all within
// the session's deadline.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <string_view>

#include "program.h"

namespace harness {

// korvelan with a pseudo-terminal as its controlling terminal and as standard
// input, output and error. The test keeps the terminal's other side open to
// look at its settings. Every wait ends by the session's deadline, `patience`
// milliseconds after the start: a case whose program never shows what it
// waits for fails then, with the screen so far. The program is killed at the
// end of the scope if it has not ended.
class terminal_session {
  public:
    // `own_session`: the program leads a session of its own, with the terminal
    // as its controlling terminal. `adjust` changes the terminal's settings
    // before the program starts (cfmakeraw: without line editing, echo or
    // signal keys, so a key reaches the program as typed whenever it is
    // typed); initial_settings are the settings it starts with. `wrapped`
    // goes in front of korvelan's command.
    explicit terminal_session(const fs::path& folder, bool own_session = true,
                              void (*adjust)(termios*) = nullptr, const wrapper& wrapped = {},
                              int patience = dialogue_patience_ms);
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;
    ~terminal_session();

    // Closes the test's side of the terminal: the terminal is gone for the
    // program, and its screen can no longer be read.
    void hang_up();

    // Reads the screen until it ends with `text`: the program shows it and
    // waits. False when that does not happen within `ms` milliseconds or by
    // the deadline.
    bool wait_for_screen_ending(std::string_view text, int ms = until_deadline);

    // Reads the screen until `shown` holds for all it has shown so far.
    bool wait_for_screen(const std::function<bool(const std::string&)>& shown,
                         int ms = until_deadline);

    bool wait_for_end(int ms = until_deadline);

    // Waits until the terminal's settings satisfy `check`.
    bool wait_for_settings(const std::function<bool(const termios&)>& check,
                           int ms = until_deadline);

    void type(std::string_view keys);

    void send_signal(int signal_number);

    // Waits until the program has stopped.
    bool wait_for_stop(int ms = until_deadline);

    // Changes the terminal's settings, as a shell does while the program is stopped.
    void set_settings(const termios& settings);

    termios settings() const;

    termios initial_settings = {};
    outcome result;

  private:
    bool collect(int ms, const std::function<bool()>& done);

    deadline deadline_;
    int master_ = -1;
    int terminal_ = -1;
    pid_t pid_ = -1;
};

// The console as the terminal shows it: line ends become CR LF.
std::string on_screen(const std::string& text);

bool same_settings(const termios& a, const termios& b);

}  // namespace harness
