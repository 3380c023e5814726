// The console: a failed read, console text that cannot be written, a
// console reader that quits, and a scene file name that is one of the
// console's own files.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "expected.h"
#include "harness/files.h"
#include "harness/program.h"

namespace {

using namespace e2e;
using namespace harness;
using namespace std::string_literals;

std::string cannot_write_console(int error) {
    return "korvelan: cannot write to standard output: "s + std::strerror(error) + "\n";
}

class ReadFailures : public testing::TestWithParam<const char*> {};

// A failed read is no end of the input: the report, status 1, and an
// existing file keeps its text. Taken for the end, `korvelan < /`, or
// `nohup korvelan` at a terminal (standard input opened for writing only),
// would write a default file over it with status 0.
TEST_P(ReadFailures, ReportedBeforeAnyFile) {
    const std::string kind = GetParam();
    if (kind == "Closed" && under_emulator()) {
        GTEST_SKIP() << "native only: the emulator's own files would take the closed descriptor";
    }
    temp_folder folder;
    temp_folder io;
    write_file(folder / "twist.pov", "old\n");
    descriptors opened;
    int input = -1;
    if (kind == "Folder") {
        input = opened.open_path(folder.path(), O_RDONLY | O_DIRECTORY);
    } else if (kind == "WriteOnly") {
        input = opened.open_path(io / "input", O_WRONLY | O_CREAT);
    }
    const int output = opened.open_path(io / "console", O_WRONLY | O_CREAT);
    const int error = opened.open_path(io / "errors", O_WRONLY | O_CREAT);
    const outcome run = run_with_descriptors(folder.path(), {input, output, error});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(io / "console"),
              as_console(banner + prompts_up_to(1) + error_report("Reading answer.")));
    EXPECT_EQ(read_file(io / "errors"), "");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"twist.pov"});
    EXPECT_EQ(read_file(folder / "twist.pov"), "old\n");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ReadFailures, testing::Values("Folder", "WriteOnly", "Closed"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

struct console_case {
    const char* name;
    const char* output;  // a path opened for writing; nullptr: closed
    int error;           // the reason korvelan gives
    std::string input;
    const char* file_name;  // written; nullptr: none (the error report)
};

void PrintTo(const console_case& c, std::ostream* os) {
    *os << c.name;
}

class FailedConsole : public testing::TestWithParam<console_case> {};

// Console text that cannot be written makes the status 1 with a line on
// standard error, even though the file is complete: the file is written
// all the same and holds no console text: a closed standard output does
// not become the file's descriptor.
TEST_P(FailedConsole, StatusOneAndTheLineOnStandardError) {
    const console_case& c = GetParam();
    if (c.output != nullptr && !fs::exists(c.output)) {
        GTEST_SKIP() << "this system has no " << c.output;
    }
    if (c.output == nullptr && under_emulator()) {
        GTEST_SKIP() << "native only: the emulator's own files would take the closed descriptor";
    }
    temp_folder folder;
    temp_folder io;
    descriptors opened;
    const int input = opened.text(io / "input", c.input);
    const int output = c.output != nullptr ? opened.open_path(c.output, O_WRONLY) : -1;
    const int error = opened.open_path(io / "errors", O_WRONLY | O_CREAT);
    const outcome run = run_with_descriptors(folder.path(), {input, output, error});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(io / "errors"), as_console(cannot_write_console(c.error)));
    if (c.file_name != nullptr) {
        EXPECT_EQ(folder.entries(), std::vector<std::string>{c.file_name});
        EXPECT_EQ(read_file(folder / c.file_name), golden("default"));
    } else {
        EXPECT_TRUE(fs::is_empty(folder.path()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, FailedConsole,
    testing::Values(console_case{"FullDevice", "/dev/full", ENOSPC, "\n\n\n\n\n\n", "twist.pov"},
                    console_case{"Closed", nullptr, EBADF, "\n\n\n\n\n\n", "twist.pov"},
                    // The error report's status stays 1, and the line is added.
                    console_case{"FullDeviceWithReport", "/dev/full", ENOSPC, "nodir/x.pov\n",
                                 nullptr}),
    [](const testing::TestParamInfo<console_case>& info) { return info.param.name; });

// A console reader that has quit ends the program by SIGPIPE, as it ends
// any filter: the program does not go on to write a file for nobody.
// Windows has no such signal: there the broken pipe is a console that could
// not be written, so the status is 1 with the line on standard error.
TEST(FailedConsoleReader, EndsTheProgram) {
    temp_folder folder;
    temp_folder io;
    descriptors opened;
    const int input = opened.text(io / "input", "\n\n\n\n\n\n");
    const int error = opened.open_path(io / "errors", O_WRONLY | O_CREAT);
    int console[2];
    ASSERT_EQ(pipe2(console, O_CLOEXEC), 0);
    close(console[0]);
    const outcome run = run_with_descriptors(folder.path(), {input, console[1], error});
    close(console[1]);
    if (windows_program) {
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(read_file(io / "errors").rfind("korvelan: cannot write to standard output: ", 0),
                  0u)
            << read_file(io / "errors");
        return;
    }
    EXPECT_EQ(run.signal, SIGPIPE);
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// --- the scene file is never one of the console's files -------------------

// Where a standard descriptor of a case goes: "pipe", a device ("/dev/..."),
// or a file of that name in the case's folder, which holds the answers for
// standard input and "old\n" for standard error.
struct console_file_case {
    const char* name;
    std::string answers;
    const char* input;
    const char* output;
    const char* errors;  // nullptr: a file outside the folder
    bool refused;        // false: the file is written, status 0
};

void PrintTo(const console_file_case& c, std::ostream* os) {
    *os << c.name;
}

// korvelan.exe started by wine's cmd with these redirections of its standard
// descriptors, while it lives: wine gives a program whose descriptors come
// from Linux handles that tell no volume or file index, where a Windows
// parent hands it files opened by Windows, as cmd does.
class started_by_cmd {
  public:
    explicit started_by_cmd(const std::string& redirections) : original_(korvelan_command) {
        const std::string program = "Z:" + replaced(korvelan_command.back(), "/", "\\");
        korvelan_command.back() = "cmd";
        korvelan_command.push_back("/c");
        // Each word an argument of its own: wine quotes an argument that
        // holds a blank (the program's folder may) as cmd reads quotes, and
        // leaves the redirections bare for cmd to carry out.
        korvelan_command.push_back(program);
        std::istringstream words(redirections);
        for (std::string word; words >> word;) {
            korvelan_command.push_back(word);
        }
    }
    started_by_cmd(const started_by_cmd&) = delete;
    started_by_cmd& operator=(const started_by_cmd&) = delete;
    ~started_by_cmd() { korvelan_command = original_; }

  private:
    std::vector<std::string> original_;
};

class ConsoleFile : public testing::TestWithParam<console_file_case> {};

// A name that reaches standard input, output or error (a regular file or a
// pipe) is refused after the creation message, before anything is emptied:
// the console text stays whole, the answers stay as they were. Written, the
// scene would replace the console text (`korvelan > twist.pov`, or the name
// /dev/stdout) or the answers (`korvelan < answers.txt` answering
// /dev/stdin), all with status 0. A device stays the user's choice.
TEST_P(ConsoleFile, RefusedBeforeAnythingIsEmptied) {
    const console_file_case& c = GetParam();
    const std::string file_name = c.answers.substr(0, c.answers.find('\n'));
    if (windows_program && file_name.rfind("/dev/std", 0) == 0) {
        GTEST_SKIP() << "a Linux name: under wine " << file_name
                     << " is opened by wine's server, whose standard descriptors are its own";
    }
    temp_folder folder;
    temp_folder io;
    descriptors opened;
    const auto place = [&](const char* where, int flags) {
        return where[0] == '/' ? opened.open_path(where, flags)
                               : opened.open_path(folder / where, flags);
    };
    const int input = std::string(c.input) == "pipe" ? pipe_holding(opened, c.answers)
                                                     : opened.text(folder / c.input, c.answers);
    int console_pipe[2] = {-1, -1};
    int output = -1;
    if (std::string(c.output) == "pipe") {
        ASSERT_EQ(pipe2(console_pipe, O_CLOEXEC), 0);
        opened.adopt(console_pipe[0]);
        output = console_pipe[1];
    } else {
        // As the shell's `>` does: created or emptied.
        output = place(c.output, O_WRONLY | O_CREAT | O_TRUNC);
    }
    if (c.errors != nullptr) {
        write_file(folder / c.errors, "old\n");
    }
    // As the shell's `2>>` does.
    const int error = c.errors != nullptr ? place(c.errors, O_WRONLY | O_APPEND)
                                          : opened.open_path(io / "errors", O_WRONLY | O_CREAT);
    std::optional<started_by_cmd> windows_redirection;
    if (windows_program && c.output[0] != '/' && std::string(c.output) != "pipe" &&
        std::string(c.input) != "pipe") {
        windows_redirection.emplace(std::string(" < ") + c.input + " > " + c.output +
                                    (c.errors != nullptr ? std::string(" 2>> ") + c.errors : ""));
    }
    const outcome run = run_with_descriptors(folder.path(), {input, output, error});
    std::string console;
    if (console_pipe[1] >= 0) {
        close(console_pipe[1]);
        console = drain(console_pipe[0]);
    } else if (c.output[0] != '/') {
        console = read_file(folder / c.output);
    }
    if (!c.refused) {
        EXPECT_EQ(run.status, 0);
        return;
    }
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    if (c.output[0] != '/') {
        EXPECT_EQ(console, as_console(banner + prompts_up_to(6) + creating(file_name) +
                                      error_report("File is the console.")));
    }
    if (std::string(c.input) != "pipe") {
        EXPECT_EQ(read_file(folder / c.input), c.answers);
    }
    if (c.errors != nullptr) {
        EXPECT_EQ(read_file(folder / c.errors), "old\n");
    }
}

const std::string default_answers = "\n\n\n\n\n";

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, ConsoleFile,
    testing::Values(console_file_case{"OutputToTheFile", "twist.pov\n" + default_answers, "answers",
                                      "twist.pov", nullptr, true},
                    console_file_case{"OutputNamedDevStdout", "/dev/stdout\n" + default_answers,
                                      "answers", "console", nullptr, true},
                    console_file_case{"OutputPipeNamedDevStdout", "/dev/stdout\n" + default_answers,
                                      "pipe", "pipe", nullptr, true},
                    console_file_case{"AnswersFileByName", "answers.txt\n" + default_answers,
                                      "answers.txt", "console", nullptr, true},
                    console_file_case{"AnswersFileNamedDevStdin", "/dev/stdin\n" + default_answers,
                                      "answers.txt", "console", nullptr, true},
                    console_file_case{"AnswersPipeNamedDevStdin", "/dev/stdin\n" + default_answers,
                                      "pipe", "console", nullptr, true},
                    console_file_case{"ErrorsToTheFile", "errors.pov\n" + default_answers,
                                      "answers", "console", "errors.pov", true},
                    // The null device as the console and as the file: written.
                    console_file_case{"NullDeviceAllowed", "/dev/null\n" + default_answers,
                                      "answers", "/dev/null", nullptr, false}),
    [](const testing::TestParamInfo<console_file_case>& info) { return info.param.name; });

}  // namespace
