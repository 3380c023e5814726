// korvelan.exe at a console under wine: the key wait and a typed name.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <string>
#include <vector>

#include "expected.h"
#include "harness/files.h"
#include "harness/program.h"
#include "harness/terminal.h"

namespace {

using namespace e2e;
using namespace harness;
using namespace std::string_literals;

// --- korvelan.exe at a console under wine ---------------------------------------

// The screen without the terminal's control sequences (ESC [ ... letter),
// which wine's console puts between the characters it shows.
std::string without_control_sequences(const std::string& screen) {
    std::string text;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
            i += 2;
            while (i < screen.size() && !std::isalpha(static_cast<unsigned char>(screen[i]))) {
                ++i;
            }
            continue;
        }
        text += screen[i];
    }
    return text;
}

// Started at a terminal, korvelan.exe gets a console from wine there. Any key
// ends the key wait with exit status 1; so does Ctrl-C where the terminal
// sends it as the signal SIGINT, which wine hands on as a Ctrl-C event.
// Left to wine's default handling, that event would end korvelan.exe with
// status 0 after the report.
// (The terminal is raw for the dialogue, so that Enter reaches wine's console
// as typed; at a raw terminal wine's console drops a typed Ctrl-C.)
TEST(WindowsConsole, KeyWaitEndsWithStatus1ForAKeyAndForCtrlC) {
    if (!windows_program) {
        GTEST_SKIP() << "korvelan.exe under wine only; the Terminal cases check the Linux console";
    }
    for (const bool ctrl_c : {false, true}) {
        SCOPED_TRACE(ctrl_c ? "Ctrl-C" : "key x");
        temp_folder folder;
        terminal_session session(folder.path(), true, cfmakeraw);
        // The console shows a blank as a cursor move: words are looked for.
        const auto showing = [&session](const char* word) {
            return session.wait_for_screen([word](const std::string& screen) {
                return without_control_sequences(screen).find(word) != std::string::npos;
            });
        };
        ASSERT_TRUE(showing("Vrillet")) << session.result.console;
        session.type("nodir/x.pov\r\r\r\r\r\r");
        ASSERT_TRUE(showing("Key]")) << session.result.console;
        EXPECT_FALSE(session.wait_for_end(500)) << "ended without a key";
        if (ctrl_c) {
            session.send_signal(SIGINT);
        } else {
            session.type("x");
        }
        ASSERT_TRUE(session.wait_for_end());
        EXPECT_EQ(session.result.status, 1) << "signal " << session.result.signal;
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

// A name typed at the console opens the file of that name: the console
// delivers it in its input code page, not in the ANSI code page in which the
// C run-time's fopen reads a name. Read in the ANSI code page, "café.pov"
// typed at the console would create "caf‚.pov" (é is 0x82 in the OEM code
// pages, ‚ in code page 1252).
TEST(WindowsConsole, TypedNameOpensTheFileOfThatName) {
    if (!windows_program) {
        GTEST_SKIP() << "korvelan.exe under wine only: Linux takes the name's bytes as they are";
    }
    temp_folder folder;
    terminal_session session(folder.path(), true, cfmakeraw);
    ASSERT_TRUE(session.wait_for_screen([](const std::string& screen) {
        return without_control_sequences(screen).find("Vrillet") != std::string::npos;
    })) << session.result.console;
    session.type("caf\xc3\xa9.pov\r\r\r\r\r\r");
    // The terminal is korvelan's own console, as a window that Explorer
    // opens: after the success line it waits for a key.
    ASSERT_TRUE(session.wait_for_screen([](const std::string& screen) {
        return without_control_sequences(screen).find("Key]") != std::string::npos;
    })) << session.result.console;
    session.type("x");
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.result.status, 0) << without_control_sequences(session.result.console);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"caf\xc3\xa9.pov"});
}

// A console window that closes with the program waits for a key after the
// success line, so that the user can read where the file went. Under wine a
// terminal that starts korvelan.exe becomes its own console, as the window
// Explorer opens does: there the success line is followed by "[Press Any
// Key]" and the program waits. With the answers piped in, or with cmd
// sharing the console, it ends right after the success line.
struct console_case {
    const char* name;
    wrapper wrapped;   // in front of korvelan's command
    bool typed;        // the answers typed at the terminal, else piped in
    bool waits;
};

void PrintTo(const console_case& c, std::ostream* os) {
    *os << c.name;
}

class ConsoleOfItsOwn : public testing::TestWithParam<console_case> {};

TEST_P(ConsoleOfItsOwn, WaitsForAKeyAfterTheSuccessLineOnlyThere) {
    if (!windows_program) {
        GTEST_SKIP() << "korvelan.exe under wine only: on Linux a terminal outlives the program";
    }
    const console_case& c = GetParam();
    temp_folder folder;
    terminal_session session(folder.path(), true, cfmakeraw, c.wrapped);
    // Wine's console shows a blank as a cursor move: the words are looked for
    // without blanks and line ends.
    const auto showing = [&session](const char* words, int ms) {
        return session.wait_for_screen(
            [words](const std::string& screen) {
                std::string text = without_control_sequences(screen);
                text.erase(std::remove_if(text.begin(), text.end(),
                                          [](unsigned char c) { return std::isspace(c); }),
                           text.end());
                return text.find(words) != std::string::npos;
            },
            ms);
    };
    if (c.typed) {
        for (const char* question : {"Vrilletfilename?", "Unionname?", "Quadricname?",
                                     "Lengthofvrillet?", "Numberofpiecesforvrillet?",
                                     "Numberofmanytwists?"}) {
            ASSERT_TRUE(showing(question, until_deadline)) << session.result.console;
            session.type("\r");
        }
    }
    ASSERT_TRUE(showing("POVdatafiletwist.povcreated.", until_deadline)) << session.result.console;
    if (c.waits) {
        ASSERT_TRUE(showing("created.[PressAnyKey]", until_deadline)) << session.result.console;
        EXPECT_FALSE(session.wait_for_end(1000)) << "ended without a key";
        session.type("x");
    }
    ASSERT_TRUE(session.wait_for_end()) << "still waiting: " << session.result.console;
    EXPECT_EQ(session.result.status, 0);
    const bool asked =
        without_control_sequences(session.result.console).find("Key]") != std::string::npos;
    EXPECT_EQ(asked, c.waits) << session.result.console;
    EXPECT_EQ(read_file(folder.path() / "twist.pov"), golden("default"));
}

INSTANTIATE_TEST_SUITE_P(
    WindowsConsole, ConsoleOfItsOwn,
    testing::Values(
        console_case{"TerminalOfItsOwn", {}, true, true},
        console_case{"AnswersPipedIn",
                     {"sh", "-c", "printf '\\n\\n\\n\\n\\n\\n' | \"$@\"", "sh"}, false, false},
        console_case{"UnderCmd",
                     {"sh", "-c",
                      "exec \"$1\" \"$2\" cmd /c \"Z:$(printf %s \"$3\" | tr / '\\\\')\"", "sh"},
                     true, false}),
    [](const testing::TestParamInfo<console_case>& info) { return std::string(info.param.name); });

}  // namespace
