// The process's signal actions on POSIX systems, shared by the POSIX files
// of the system interface: the terminal's files take the signals over while
// the terminal holds settings of the program's own.
#pragma once

namespace platform::posix {

// Puts `handler` in place for `signal_number`, interrupted calls restarted.
void install_handler(int signal_number, void (*handler)(int));

// The handlers that take the signals over: `ending` for every signal whose
// default action ends the process (the real-time signals included), `stop`
// for SIGTSTP, `resume` for SIGCONT.
struct signal_handlers {
    void (*ending)(int);
    void (*stop)(int);
    void (*resume)(int);
};

// Puts `handlers` in place and keeps the actions they replace, until
// give_back_signals. A signal that is ignored stays ignored (nohup ignores
// SIGHUP, a shell's background job SIGINT): it ends nothing, while a handler
// would make it end the program.
void take_signals(const signal_handlers& handlers);

// Puts back the actions take_signals replaced.
void give_back_signals();

}  // namespace platform::posix
