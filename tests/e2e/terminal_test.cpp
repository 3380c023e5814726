// The key wait after a report, on a pipe and at a terminal, and the console
// at a Linux pseudo-terminal: echo, line editing and the terminal's settings
// kept or restored through signals, stops and a hang-up.
#include "harness/terminal.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "expected.h"
#include "harness/files.h"
#include "harness/program.h"

namespace {

using namespace e2e;
using namespace harness;
using namespace std::string_literals;

// --- the key wait with standard input not a terminal -------------------------

// The report waits for one byte before the program ends.
TEST(KeyWait, WaitsForOneByte) {
    temp_folder folder;
    korvelan_process process(folder.path(), {}, {}, dialogue_patience_ms);
    process.send("nodir/x.pov\n\n\n\n\n\n");
    ASSERT_TRUE(process.wait_for_console(as_console("[Press Any Key]\n")));
    EXPECT_FALSE(process.wait_for_end(300)) << "ended without a key";
    process.send("k");
    ASSERT_TRUE(process.wait_for_end());
    EXPECT_EQ(process.result.status, 1);
}

// After Ctrl-Z the input has ended: no wait, though the pipe stays open.
TEST(KeyWait, NoWaitAfterCtrlZ) {
    temp_folder folder;
    korvelan_process process(folder.path(), {}, {}, dialogue_patience_ms);
    process.send("nodir/x.pov\x1a");
    ASSERT_TRUE(process.wait_for_end());
    EXPECT_EQ(process.result.status, 1);
    EXPECT_EQ(process.result.console,
              as_console(banner + prompts_up_to(6) + creating("nodir/x.pov") +
                         error_report("Opening file.")));
}

// --- the console at a terminal --------------------------------------------------

// A wait for what the program never shows ends at the session's deadline,
// with the program still waiting at its first question: a case that waits
// in vain fails within seconds, long before the limit of the whole test
// program. A wait that the deadline cuts short fails the case too, since
// what it watched for was not watched to its end.
TEST(TerminalSession, WaitsEndAtTheDeadline) {
    temp_folder folder;
    const auto start = std::chrono::steady_clock::now();
    static terminal_session* session = nullptr;
    terminal_session started(folder.path(), true, nullptr, {}, 1000);
    session = &started;
    EXPECT_FALSE(session->wait_for_screen_ending("shown by no program"));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(1000));
    EXPECT_LT(waited, std::chrono::milliseconds(3000));
    EXPECT_FALSE(session->result.ended);
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(session->wait_for_end(60000)),
                            "the deadline came within a wait of 60000 ms");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
}

// Types the answers, each only once its prompt is on the screen; the screen
// must then show it exactly once, through the terminal's echo.
void answer_at_terminal(terminal_session& session, const std::vector<std::string>& answers,
                        std::string& expected) {
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(session.wait_for_screen_ending(prompts[i]))
            << "prompt " << i + 1 << " is not on the screen while the program waits:\n"
            << session.result.console;
        session.type(answers[i] + "\r");
        expected += prompts[i] + answers[i] + "\r\n";
    }
}

// The cases at a pseudo-terminal look at its Linux settings (echo, line
// editing, signal keys) during the dialogue and the key wait.
class Terminal : public testing::Test {
  protected:
    void SetUp() override {
        if (windows_program) {
            GTEST_SKIP() << "needs a Linux terminal: its settings during the dialogue and the key "
                            "wait; korvelan.exe reads keys with _getch at a Windows console";
        }
    }
};

TEST_F(Terminal, PromptsShownAndAnswersEchoedOnce) {
    temp_folder folder;
    terminal_session session(folder.path());
    std::string expected = on_screen(banner);
    answer_at_terminal(session, {"pty.pov", "", "", "1", "10", "1"}, expected);
    ASSERT_TRUE(session.wait_for_end());
    expected += on_screen(creating("pty.pov") + "\nPOV data file pty.pov created.\n");
    EXPECT_EQ(session.result.status, 0);
    EXPECT_EQ(session.result.console, expected);
    EXPECT_EQ(read_file(folder / "pty.pov"),
              replaced(golden("nine_of_ten"), "twist.pov", "pty.pov"));
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
}

// Answers so that the file cannot be opened and waits until the error
// report asks for a key; `expected` is then the whole screen so far.
void reach_error_report(terminal_session& session, std::string& expected) {
    expected = on_screen(banner);
    answer_at_terminal(session, {"nodir/x.pov", "", "", "", "", ""}, expected);
    expected += on_screen(creating("nodir/x.pov") + error_report("Opening file."));
    ASSERT_TRUE(session.wait_for_screen_ending(on_screen("[Press Any Key]\n")))
        << session.result.console;
}

// The key wait reads one key without echo, Ctrl-C and a key that sends
// several bytes included, and leaves the terminal's settings as they were.
TEST_F(Terminal, KeyWaitWithoutEchoRestoresTheTerminal) {
    for (const std::string key : {"x", "\x03", "\x1b[A"}) {
        SCOPED_TRACE(testing::PrintToString(key));
        temp_folder folder;
        terminal_session session(folder.path());
        std::string expected;
        reach_error_report(session, expected);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(session.wait_for_settings([](const termios& now) {
            return (now.c_lflag & (ECHO | ICANON | ISIG)) == 0;
        })) << "the terminal was not set for one key without echo";
        EXPECT_FALSE(session.wait_for_end(200)) << "ended without a key";
        session.type(key);
        ASSERT_TRUE(session.wait_for_end());
        EXPECT_EQ(session.result.status, 1) << "signal " << session.result.signal;
        EXPECT_EQ(session.result.console, expected);
        EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
    }
}

// Text pasted at the key wait: its first byte ends the wait and the rest is
// dropped as the terminal gets its settings back, so none of it is left for
// the shell to run after the program. The paste is longer than the
// program's input buffer takes in one read (1,024 bytes at a terminal), so
// some of it is still waiting at the terminal, yet no longer than the 2,048
// bytes the kernel passes to a terminal in one piece: a longer write arrives
// in pieces, and a piece that comes after the program has ended is the
// shell's, as a user's typing would be.
TEST_F(Terminal, KeyWaitLeavesNothingOfAPasteForTheShell) {
    temp_folder folder;
    const wrapper shell_reads_after = {
        "sh", "-c",
        "\"$@\"\nstatus=$?\nIFS= read -r rest\nprintf 'left:[%s]\\n' \"$rest\"\nexit $status",
        "sh"};
    terminal_session session(folder.path(), true, nullptr, shell_reads_after);
    std::string expected;
    reach_error_report(session, expected);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(session.wait_for_settings([](const termios& now) {
        return (now.c_lflag & (ECHO | ICANON)) == 0;
    })) << "the terminal was not set for one key";
    const std::string line = "rm pasted-line-the-shell-must-not-get\n";
    std::string paste;
    while (paste.size() + line.size() <= 2048) {
        paste += line;
    }
    ASSERT_GT(paste.size(), 1024U);
    session.type(paste);
    ASSERT_TRUE(session.wait_for_settings([&session](const termios& now) {
        return same_settings(now, session.initial_settings);
    })) << "the terminal did not get its settings back after the paste";
    session.type("\r");
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.result.status, 1) << "signal " << session.result.signal;
    EXPECT_EQ(session.result.console, expected + "\r\nleft:[]\r\n");
}

// A signal from elsewhere that ends the program during the wait still leaves
// the terminal as it was: not only SIGHUP, SIGINT, SIGQUIT and SIGTERM but
// any signal that ends it, such as SIGUSR1 or SIGALRM, which would otherwise
// leave the terminal without echo.
TEST_F(Terminal, SignalDuringKeyWaitRestoresTheTerminal) {
    for (const int signal_number : {SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_folder folder;
        terminal_session session(folder.path());
        std::string expected = on_screen(banner);
        answer_at_terminal(session, {"nodir/x.pov", "", "", "", "", ""}, expected);
        ASSERT_TRUE(session.wait_for_settings(
            [](const termios& now) { return (now.c_lflag & ECHO) == 0; }));
        session.send_signal(signal_number);
        ASSERT_TRUE(session.wait_for_end());
        EXPECT_EQ(session.result.signal, signal_number);
        EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
    }
}

bool key_mode(const termios& now) {
    return (now.c_lflag & (ECHO | ICANON)) == 0;
}

// Brings the program in a process group of its own to its key wait.
void reach_key_wait(terminal_session& session) {
    std::string expected = on_screen(banner);
    answer_at_terminal(session, {"nodir/x.pov", "", "", "", "", ""}, expected);
    ASSERT_TRUE(session.wait_for_settings(key_mode)) << "the terminal was not set for one key";
}

// After the continue the key settings are back and one key ends the wait;
// afterwards the terminal is as it was.
void expect_one_key_ends_the_wait(terminal_session& session) {
    ASSERT_TRUE(session.wait_for_settings(key_mode))
        << "the key settings did not come back after the continue";
    EXPECT_FALSE(session.wait_for_end(200)) << "ended without a key";
    session.type("x");
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.result.status, 1) << "signal " << session.result.signal;
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
}

// Ctrl-Z from outside (SIGTSTP): the terminal gets its settings back while
// the program is stopped, so the shell does not get it without echo; after
// the continue one key still ends the wait.
TEST_F(Terminal, StopDuringKeyWaitRestoresTheTerminal) {
    temp_folder folder;
    terminal_session session(folder.path(), false);
    reach_key_wait(session);
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stop()) << "the program did not stop";
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings))
        << "the terminal kept the key settings while the program was stopped";
    session.send_signal(SIGCONT);
    expect_one_key_ends_the_wait(session);
}

// A stop no handler sees (SIGSTOP), the terminal reset meanwhile as a shell
// does: the continue puts the key settings back.
TEST_F(Terminal, ContinueAfterAResetTerminalPutsTheKeySettingsBack) {
    temp_folder folder;
    terminal_session session(folder.path(), false);
    reach_key_wait(session);
    session.send_signal(SIGSTOP);
    ASSERT_TRUE(session.wait_for_stop()) << "the program did not stop";
    session.set_settings(session.initial_settings);
    session.send_signal(SIGCONT);
    expect_one_key_ends_the_wait(session);
}

// A terminal that goes away between two answers, with hang-ups ignored (as
// under nohup): a failed read, not an end of the input, so an existing file
// of the name already given keeps its text. Were the empty read that follows
// taken for the end, the remaining questions would take their defaults and
// twist.pov would be replaced with status 0. The program is stopped while the
// terminal goes, so the hang-up falls between two reads.
TEST_F(Terminal, HangUpBetweenAnswersIsAFailedRead) {
    temp_folder folder;
    write_file(folder / "twist.pov", "old\n");
    const wrapper hang_ups_ignored = {"sh", "-c", "trap '' HUP\nexec \"$@\"", "sh"};
    terminal_session session(folder.path(), true, nullptr, hang_ups_ignored);
    std::string expected = on_screen(banner);
    answer_at_terminal(session, {"twist.pov", ""}, expected);
    ASSERT_TRUE(session.wait_for_screen_ending(prompts[2])) << session.result.console;
    session.send_signal(SIGSTOP);
    ASSERT_TRUE(session.wait_for_stop()) << "the program did not stop";
    session.hang_up();
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.result.signal, 0);
    EXPECT_EQ(session.result.status, 1);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"twist.pov"});
    EXPECT_EQ(read_file(folder / "twist.pov"), "old\n");
}

// Signals ignored when the program starts, as nohup ignores SIGHUP and a
// shell SIGINT for a job in the background.
const wrapper ending_signals_ignored = {"sh", "-c", "trap '' HUP INT TERM\nexec \"$@\"", "sh"};

// Sends the ignored signals; true when the program goes on as if none came.
bool goes_on_after_ignored_signals(terminal_session& session) {
    for (const int signal_number : {SIGHUP, SIGINT, SIGTERM}) {
        session.send_signal(signal_number);
    }
    return !session.wait_for_end(300);
}

// An ignored signal stays ignored while the key wait holds the terminal:
// the handler that puts the terminal back must not make it end the program.
TEST_F(Terminal, IgnoredSignalsStayIgnoredDuringKeyWait) {
    temp_folder folder;
    terminal_session session(folder.path(), true, nullptr, ending_signals_ignored);
    reach_key_wait(session);
    ASSERT_TRUE(goes_on_after_ignored_signals(session))
        << "an ignored signal ended the program: signal " << session.result.signal;
    expect_one_key_ends_the_wait(session);
}

// As a crashed full-screen program leaves a terminal: no line editing, and a
// read that returns at once with nothing (stty -icanon min 0 time 0).
void without_line_editing(termios* settings) {
    settings->c_lflag &= ~static_cast<tcflag_t>(ICANON);
    settings->c_cc[VMIN] = 0;
    settings->c_cc[VTIME] = 0;
}

// At a terminal without line editing the dialogue still waits for whole
// typed lines, Ctrl-D still ends the input, and the terminal's settings come
// back afterwards. Were its empty reads taken for the end of the input, all
// six prompts would show at once, every question would take its default and
// twist.pov would be replaced before anything could be typed.
TEST_F(Terminal, WithoutLineEditingTheAnswersAreWaitedFor) {
    temp_folder folder;
    write_file(folder / "twist.pov", "old\n");
    terminal_session session(folder.path(), true, without_line_editing);
    std::string expected = on_screen(banner);
    ASSERT_TRUE(session.wait_for_screen([](const std::string& screen) {
        return screen.find(prompts[0]) != std::string::npos;
    })) << session.result.console;
    ASSERT_FALSE(session.wait_for_end(500)) << "ended without an answer";
    EXPECT_EQ(session.result.console, expected + prompts[0]);
    answer_at_terminal(session, {"pty.pov", "", "", "1", "10"}, expected);
    ASSERT_TRUE(session.wait_for_screen_ending(prompts[5])) << session.result.console;
    session.type("\x04");
    ASSERT_TRUE(session.wait_for_end());
    expected += prompts[5] + on_screen(creating("pty.pov") + "\nPOV data file pty.pov created.\n");
    EXPECT_EQ(session.result.status, 0);
    EXPECT_EQ(session.result.console, expected);
    EXPECT_EQ(read_file(folder / "pty.pov"),
              replaced(golden("nine_of_ten"), "twist.pov", "pty.pov"));
    EXPECT_EQ(read_file(folder / "twist.pov"), "old\n");
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
}

// A signal that ends the program during that dialogue, or a stop, leaves the
// terminal with its own settings, as in the key wait; after the continue the
// dialogue again reads whole lines.
TEST_F(Terminal, WithoutLineEditingASignalRestoresTheTerminal) {
    const auto line_editing = [](const termios& now) { return (now.c_lflag & ICANON) != 0; };
    temp_folder folder;
    terminal_session session(folder.path(), false, without_line_editing);
    ASSERT_TRUE(session.wait_for_settings(line_editing))
        << "the dialogue does not read whole lines";
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stop()) << "the program did not stop";
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_settings(line_editing))
        << "whole lines did not come back after the continue";
    session.send_signal(SIGTERM);
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.result.signal, SIGTERM);
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// As in the key wait, an ignored signal stays ignored while the dialogue
// holds whole lines at a terminal left without line editing.
TEST_F(Terminal, IgnoredSignalsStayIgnoredWithoutLineEditing) {
    temp_folder folder;
    terminal_session session(folder.path(), true, without_line_editing, ending_signals_ignored);
    ASSERT_TRUE(session.wait_for_settings([](const termios& now) {
        return (now.c_lflag & ICANON) != 0;
    })) << "the dialogue does not read whole lines";
    // The signals come while the first answer is awaited, as a user's would.
    ASSERT_TRUE(session.wait_for_screen_ending(prompts[0]));
    ASSERT_TRUE(goes_on_after_ignored_signals(session))
        << "an ignored signal ended the program: signal " << session.result.signal;
    std::string expected = on_screen(banner);
    answer_at_terminal(session, {"pty.pov", "", "", "1", "10", "1"}, expected);
    ASSERT_TRUE(session.wait_for_end());
    EXPECT_EQ(session.result.status, 0) << "signal " << session.result.signal;
    EXPECT_EQ(read_file(folder / "pty.pov"),
              replaced(golden("nine_of_ten"), "twist.pov", "pty.pov"));
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
}

}  // namespace
