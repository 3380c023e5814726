// korvelan.exe at a console under wine: the key wait and a typed name.
#include <gtest/gtest.h>
#include <termios.h>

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
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.result.status, 0) << without_control_sequences(session.result.console);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"caf\xc3\xa9.pov"});
}

}  // namespace
