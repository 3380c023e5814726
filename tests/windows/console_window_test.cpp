// When the console window would close with the program, korvelan waits for a
// key after the success line: only for a console of its own (one attached
// process, as Explorer opens it) that is both its input and its output.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

struct console_case {
    const char* where;
    unsigned long processes;
    bool input_is_console;
    bool output_is_console;
    bool closes;
};

TEST(ConsoleWindow, WaitsOnlyInAConsoleOfItsOwn) {
    const console_case cases[] = {
        {"window opened by Explorer", 1, true, true, true},
        {"no console (a service, wine without a terminal)", 0, false, false, false},
        {"no console reported, handles that look like one", 0, true, true, false},
        {"cmd or PowerShell", 2, true, true, false},
        {"cmd /c under wine at a terminal", 3, true, true, false},
        {"own console, answers from a file or pipe", 1, false, true, false},
        {"own console, output to a file or pipe", 1, true, false, false},
    };
    for (const console_case& c : cases) {
        EXPECT_EQ(platform::console_closes_with_program(c.processes, c.input_is_console,
                                                        c.output_is_console),
                  c.closes)
            << c.where;
    }
}

// Under the test run there is no console of korvelan's own: its output is
// captured, so nothing may wait.
TEST(ConsoleWindow, NoWaitWhenTheOutputIsCaptured) {
    EXPECT_FALSE(platform::console_closes_with_program());
}

}  // namespace
