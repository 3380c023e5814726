// End-to-end checks of the real program: answers on standard input, the
// written file against golden files, the console text and the exit status
// compared exactly, each case in a fresh temporary folder that is the
// program's working folder; the failures; the console at a pseudo-terminal.
//
// usage: e2e_tests [gtest options] [--windows] [EMULATOR ARGS...] KORVELAN
//
// With --windows, KORVELAN is korvelan.exe and the emulator wine: the
// console text is expected with CR LF line ends, a folder in a file name may
// be written with \ too, and the cases that need a Linux terminal or a
// Linux-only failure are skipped with the reason.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The command that starts korvelan: an emulator with its arguments, if any,
// then the program.
std::vector<std::string> korvelan_command;

// korvelan is the Windows program, run under wine.
bool windows_program = false;

// Generous: under an emulator or a sanitizer the program runs much slower.
constexpr int patience_ms = 120000;

// Exit status of a child that could not prepare its case before starting korvelan.
constexpr int setup_refused = 121;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string golden(const std::string& name) {
    const fs::path path = fs::path(KORVELAN_GOLDEN_DIR) / (name + ".pov");
    const std::string text = read_file(path);
    if (text.empty()) {
        ADD_FAILURE() << "no golden file " << path;
    }
    return text;
}

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// --- expected console text -------------------------------------------------

// The console text as korvelan writes `text` on its platform: on Windows the
// C run-time writes every line end of standard output as CR LF.
std::string as_console(const std::string& text) {
    return windows_program ? replaced(text, "\n", "\r\n") : text;
}

const std::string banner =
    "\n\n\n\n" + std::string(67, '_') + "\n\n[ KORVELAN V1.0 ]\n" +
    "This program creates a POVRAY raytracer data file of a twisted object.\n" +
    "See KORVELAN.doc for more details.\n" + std::string(67, '_') + "\n";

const char* const prompts[] = {
    "Vrillet filename? [twist.pov]: ",
    "Union name? [Macaroni]: ",
    "Quadric name? [Part]: ",
    "Length of vrillet? [20.0]: ",
    "Number of pieces for vrillet? [50]: ",
    "Number of many twists? [1.0]: ",
};

std::string prompts_up_to(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += prompts[i];
    }
    return text;
}

std::string creating(const std::string& file_name) {
    return "\n\nCreating POV data file " + file_name + "...\n";
}

std::string success_console(const std::string& file_name) {
    return as_console(banner + prompts_up_to(6) + creating(file_name) + "\nPOV data file " +
                      file_name + " created.\n");
}

std::string error_report(const std::string& message) {
    return "\n\nERROR! \a\n" + message + "\n- Exiting program\n[Press Any Key]\n";
}

// --- temporary folders and processes ------------------------------------

// A fresh folder per case, removed with everything in it.
class temp_folder {
  public:
    temp_folder() {
        std::string pattern = (fs::temp_directory_path() / "korvelan-e2e-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("cannot create a temporary folder");
        }
        path_ = pattern;
    }
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    ~temp_folder() {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(path_, ignored)) {
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // The names in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    fs::path path_;
};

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

// Starts `wrapped` + korvelan's command + `extra` in `folder`, with the given
// descriptors as its standard input and output (and error, for a terminal).
// posix_spawn rather than fork: a forked child of a test that itself runs
// under user-mode qemu never gets to its exec. Returns 0 or the error.
// With a terminal, korvelan is either the leader of a session of its own
// whose controlling terminal it is, or (`own_session` false) in a process
// group of its own within the test's session, where a stop signal stops it
// (the system discards one sent to a group that has no parent in its session).
int spawn_korvelan(pid_t& pid, const fs::path& folder, const wrapper& wrapped,
                   const std::vector<std::string>& extra, int input, int output,
                   const char* terminal = nullptr, bool own_session = true) {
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

// korvelan with pipes on its standard input and output; standard error stays
// the test's, so sanitizer reports show in the test log.
class korvelan_process {
  public:
    explicit korvelan_process(const fs::path& folder, const std::vector<std::string>& extra = {},
                              const wrapper& wrapped = {}) {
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
    korvelan_process(const korvelan_process&) = delete;
    korvelan_process& operator=(const korvelan_process&) = delete;
    ~korvelan_process() {
        close_input();
        if (output_ >= 0) {
            close(output_);
        }
        if (!result.ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    // Sends bytes to the program; a program that has already ended takes none.
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = write(input_, bytes.data(), bytes.size());
            if (n <= 0) {
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    void close_input() {
        if (input_ >= 0) {
            close(input_);
            input_ = -1;
        }
    }

    // Collects the console until `text` appears in it; false when it does not
    // within `ms` milliseconds.
    bool wait_for_console(std::string_view text, int ms) {
        return collect(ms, [&] { return result.console.find(text) != std::string::npos; });
    }

    // Collects the console until the program ends; false when it does not
    // within `ms` milliseconds.
    bool wait_for_end(int ms) {
        return collect(ms, [&] {
            int status = 0;
            if (output_ < 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
                record_exit(status, result);
            }
            return result.ended;
        });
    }

    outcome result;

  private:
    bool collect(int ms, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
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

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// Runs korvelan in `folder` with `input` as its whole standard input.
outcome run_korvelan(const fs::path& folder, std::string_view input,
                     const std::vector<std::string>& extra = {}, const wrapper& wrapped = {}) {
    korvelan_process process(folder, extra, wrapped);
    process.send(input);
    process.close_input();
    EXPECT_TRUE(process.wait_for_end(patience_ms)) << "korvelan did not end; console so far:\n"
                                                   << process.result.console;
    return process.result;
}

// --- the default job -----------------------------------------------------

// Enter at all six prompts, or no input at all: the documented default file.
TEST(DefaultJob, WritesTheDocumentedFile) {
    for (const char* input : {"\n\n\n\n\n\n", ""}) {
        temp_folder folder;
        const outcome run = run_korvelan(folder.path(), input);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.console, success_console("twist.pov"));
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"twist.pov"});
        EXPECT_EQ(read_file(folder / "twist.pov"), golden("default"));
    }
}

// An existing file of that name is replaced without a question, and command
// line arguments change nothing.
TEST(DefaultJob, ReplacesAnExistingFileAndIgnoresArguments) {
    temp_folder folder;
    write_file(folder / "twist.pov", std::string(20000, 'x'));
    const outcome run = run_korvelan(folder.path(), "", {"--help", "other.pov"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, success_console("twist.pov"));
    EXPECT_EQ(read_file(folder / "twist.pov"), golden("default"));
}

// --- a table of jobs --------------------------------------------------------

struct job_case {
    const char* name;
    std::string input;
    const char* file_name;  // as answered and shown
    const char* golden;     // expected file, written by tests/e2e/make_golden.py
};

void PrintTo(const job_case& c, std::ostream* os) {
    *os << c.name;
}

class Jobs : public testing::TestWithParam<job_case> {};

TEST_P(Jobs, FileAndConsole) {
    const job_case& c = GetParam();
    temp_folder folder;
    const outcome run = run_korvelan(folder.path(), c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, success_console(c.file_name));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{c.file_name});
    EXPECT_EQ(read_file(folder / c.file_name), golden(c.golden));
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Jobs,
    testing::Values(
        // Length 1, 10 pieces: the ninth sum exceeds the length, 9 pieces.
        job_case{"NineOfTen", "\n\n\n1\n10\n1\n", "twist.pov", "nine_of_ten"},
        job_case{"AngleWraps", "\n\n\n20\n10\n2\n", "twist.pov", "wraps_twice"},
        // Extended evaluation: the last angle prints 360.000, not 0.000.
        job_case{"ExtendedStep", "\n\n\n1\n8\n2\n", "twist.pov", "extended_step"},
        job_case{"StepAbove360", "\n\n\n10\n2\n3\n", "twist.pov", "step_above_360"},
        job_case{"NegativeTwists", "\n\n\n10\n11\n-1\n", "twist.pov", "negative_twists"},
        // An empty union and the scale -2.50.
        job_case{"NegativeLength", "\n\n\n-10\n\n\n", "twist.pov", "negative_length"},
        job_case{"TwoPieces", "\n\n\n5\n2\n1\n", "twist.pov", "two_pieces"},
        // Conversions: 1d1 is 10, a twist count of 0 is one turn.
        job_case{"LengthWithD", "\n\n\n1d1\n3\n0\n", "twist.pov", "one_d_one"},
        job_case{"LengthNotANumber", "\n\n\nabc\n\n\n", "twist.pov", "default"},
        job_case{"PiecesStopAtThePoint", "\n\n\n4\n5.5\n\n", "twist.pov", "five_pieces"},
        job_case{"NegativePiecesNegativeLength", "\n\n\n-4\n-5\n\n", "twist.pov",
                 "negative_pieces"},
        job_case{"PiecesModulo65536", "\n\n\n\n65536\n\n", "twist.pov", "default"},
        // Line ends of the other platform.
        job_case{"CrLfInput", "\r\n\r\n\r\n1\r\n10\r\n1\r\n", "twist.pov", "nine_of_ten"},
        // Names with blanks are written unchanged.
        job_case{"NamesWithBlanks", "my scene.pov\nmy union\nmy part\n2.5\n17\n0.5\n",
                 "my scene.pov", "named"},
        // The input ends in the middle: the last line counts, later questions
        // take their defaults.
        job_case{"InputEndsEarly", "\n\n\n1\n10", "twist.pov", "nine_of_ten"},
        job_case{"InputEndsAfterLength", "\n\n\n-10\n", "twist.pov", "negative_length"},
        // Ctrl-Z ends the input: text before it is the last answer, nothing
        // after it is read.
        job_case{"CtrlZAfterText",
                 "\n\n\n1\n10\x1a"
                 "7\n3\n",
                 "twist.pov", "nine_of_ten"},
        job_case{"CtrlZAtLineStart",
                 "\n\n\n\x1a"
                 "5\n3\n9\n",
                 "twist.pov", "default"},
        // A NUL ends the answer's text.
        job_case{"NulEndsAnswer", "\n\n\n1\0junk\n10\n1\n"s, "twist.pov", "nine_of_ten"}),
    [](const testing::TestParamInfo<job_case>& info) { return info.param.name; });

// A folder in the file name, written with / or with \: on Windows both name
// the folder; elsewhere \ is an ordinary character of the file's own name.
// Either way the name is shown and written into the file as typed.
TEST(EndToEnd, FileNameWithAFolder) {
    for (const std::string file_name : {"sub/x.pov", "sub\\x.pov"}) {
        SCOPED_TRACE(file_name);
        temp_folder folder;
        fs::create_directory(folder / "sub");
        const outcome run = run_korvelan(folder.path(), file_name + "\n");
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.console, success_console(file_name));
        const bool in_folder = windows_program || file_name.find('/') != std::string::npos;
        const fs::path written = in_folder ? folder / "sub" / "x.pov" : folder / file_name;
        const std::vector<std::string> entries = in_folder
                                                     ? std::vector<std::string>{"sub"}
                                                     : std::vector<std::string>{"sub", file_name};
        EXPECT_EQ(folder.entries(), entries);
        EXPECT_EQ(read_file(written), replaced(golden("default"), "twist.pov", file_name));
    }
}

// Every byte of an answer reaches the line reader, also on Windows, where the
// C run-time would otherwise read standard input as text: only a CR right
// before LF is dropped, and Ctrl-Z ends the input in the middle of a line.
struct kept_bytes_case {
    const char* name;
    std::string input;
    std::string file_name;
    std::string union_name;
    std::string quadric_name;
};

void PrintTo(const kept_bytes_case& c, std::ostream* os) {
    *os << c.name;
}

class KeptBytes : public testing::TestWithParam<kept_bytes_case> {};

TEST_P(KeptBytes, DefaultJobWithTheNamesAsRead) {
    const kept_bytes_case& c = GetParam();
    temp_folder folder;
    const outcome run = run_korvelan(folder.path(), c.input);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, success_console(c.file_name));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{c.file_name});
    EXPECT_EQ(read_file(folder / c.file_name),
              replaced(replaced(replaced(golden("default"), "twist.pov", c.file_name), "Macaroni",
                                c.union_name),
                       "Part", c.quadric_name));
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, KeptBytes,
    testing::Values(
        // Row 1 once showed "Union Name : U */" on Windows: the C run-time
        // had turned CR LF into LF, and the reader dropped the CR left.
        kept_bytes_case{"AnswerEndingCrCrLf", "\nU\r\r\n\n\n\n\n", "twist.pov", "U\r", "Part"},
        kept_bytes_case{"LoneCrInsideAnswer", "\n\nQ\rR\n\n\n\n", "twist.pov", "Macaroni", "Q\rR"},
        // Text before Ctrl-Z is the last answer; the questions after it take
        // their defaults.
        kept_bytes_case{"CtrlZInsideFileName", "zed.pov\x1azzz\n\n\n\n\n\n", "zed.pov", "Macaroni",
                        "Part"},
        kept_bytes_case{"CtrlZInsideUnionName",
                        "\nab\x1a"
                        "cd\r\n\n\n\n\n",
                        "twist.pov", "ab", "Part"}),
    [](const testing::TestParamInfo<kept_bytes_case>& info) { return info.param.name; });

// Names are not cut at 79 characters: the longest answers are taken whole.
TEST(EndToEnd, LongestNames) {
    temp_folder folder;
    const std::string union_name(4095, 'u');
    const std::string quadric_name(4095, 'q');
    const outcome run =
        run_korvelan(folder.path(), "\n" + union_name + "\n" + quadric_name + "\r\n5\n2\n1\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(
        read_file(folder / "twist.pov"),
        replaced(replaced(golden("two_pieces"), "Macaroni", union_name), "Part", quadric_name));
}

std::uint64_t fnv1a64(const std::string& data) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (unsigned char byte : data) {
        hash = (hash ^ byte) * 0x100000001b3u;
    }
    return hash;
}

// The largest job: 32767 pieces, compared by size and hash with the file
// that tests/e2e/make_golden.py computes.
TEST(EndToEnd, LargestJob) {
    std::ifstream expected(fs::path(KORVELAN_GOLDEN_DIR) / "largest.fnv");
    std::size_t size = 0;
    std::string hash;
    expected >> size >> hash;
    ASSERT_GT(size, 0u);
    temp_folder folder;
    const outcome run = run_korvelan(folder.path(), "largest.pov\n\n\n\n32767\n\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, success_console("largest.pov"));
    const std::string written = read_file(folder / "largest.pov");
    EXPECT_EQ(written.size(), size);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a64(written)));
    EXPECT_EQ(hex, hash);
}

// --- failures ----------------------------------------------------------------

struct failure_case {
    const char* name;
    std::string input;
    int prompts_shown;
    const char* file_name;  // shown in the creation message; nullptr when refused before
    std::string message;
};

void PrintTo(const failure_case& c, std::ostream* os) {
    *os << c.name;
}

std::string failure_console(const failure_case& c) {
    return as_console(banner + prompts_up_to(c.prompts_shown) +
                      (c.file_name != nullptr ? creating(c.file_name) : "") +
                      error_report(c.message));
}

class Failures : public testing::TestWithParam<failure_case> {};

// Status 1, the exact report, and no file created or emptied: an existing
// twist.pov keeps its text.
TEST_P(Failures, ReportAndNoFile) {
    const failure_case& c = GetParam();
    // Under wine too: the name reaches Linux's /dev/full through drive Z:,
    // so the write errors of the Windows C run-time are checked as well.
    if (c.input.rfind("/dev/full", 0) == 0 && !fs::exists("/dev/full")) {
        GTEST_SKIP() << "this system has no /dev/full";
    }
    temp_folder folder;
    fs::create_directory(folder / "sub");
    write_file(folder / "twist.pov", "old\n");
    const outcome run = run_korvelan(folder.path(), c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, failure_console(c));
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"sub", "twist.pov"}));
    EXPECT_TRUE(fs::is_empty(folder / "sub"));
    EXPECT_EQ(read_file(folder / "twist.pov"), "old\n");
}

const std::string too_long_answer(4096, 'n');

std::string repeated(const std::string& text, int count) {
    std::string all;
    for (int i = 0; i < count; ++i) {
        all += text;
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Failures,
    testing::Values(
        failure_case{"MissingFolder", "nodir/x.pov\n", 6, "nodir/x.pov", "Opening file."},
        failure_case{"FolderName", "sub\n", 6, "sub", "Opening file."},
        failure_case{"CurrentFolderName", ".\n", 6, ".", "Opening file."},
        // The file is opened, but every write to the device fails: at the
        // close for a small file, within the pieces for a large one.
        failure_case{"FullDeviceAtClose", "/dev/full\n", 6, "/dev/full", "Writing string to file."},
        failure_case{"FullDeviceInPieces", "/dev/full\n\n\n\n32767\n\n", 6, "/dev/full",
                     "Writing string to file."},
        failure_case{"LongAnswer", "\n" + too_long_answer + "\n\n\n\n\n", 2, nullptr,
                     "The answer to 'Union name?' is longer than 4095 characters: give a "
                     "shorter one."},
        failure_case{"LengthBeyondDoubles", "\n\n\n1e400\n\n\n", 4, nullptr,
                     "The answer to 'Length of vrillet?' is too large in size (about 1.8e308 or "
                     "more): give a smaller length."},
        failure_case{"TwistsBeyondDoubles", "\n\n\n\n\n-1e400\n", 6, nullptr,
                     "The answer to 'Number of many twists?' is too large in size (about "
                     "1.8e308 or more): give fewer twists."},
        // The length and the count alone decide these: refused right after
        // the count, before the twist question.
        failure_case{"OnePiece", "\n\n\n\n1\n\n", 5, nullptr,
                     "One piece cannot be twisted: answer 'Number of pieces for vrillet?' with 2 "
                     "or more."},
        failure_case{"NegativePiecesPositiveLength", "\n\n\n\n-5\n\n", 5, nullptr,
                     "A negative number of pieces with a positive length never ends: answer "
                     "'Number of pieces for vrillet?' with a positive number."},
        failure_case{"LengthTooSmall", "\n\n\n1e-320\n32767\n\n", 5, nullptr,
                     "The length is too small to set that many pieces apart: answer 'Length of "
                     "vrillet?' with a larger length, or give fewer pieces."},
        // A count read otherwise than typed is explained, not contradicted.
        failure_case{"CountWrapsAround", "\n\n\n\n99999\n\n", 5, nullptr,
                     "The answer '99999' is read as -31073 pieces: the count is a 16-bit number, "
                     "so 32768 and more wrap around. A negative number of pieces with a positive "
                     "length never ends: answer 'Number of pieces for vrillet?' with a whole "
                     "number from 2 to 32767."},
        failure_case{"CountStopsAtExponent", "\n\n\n\n1e2\n\n", 5, nullptr,
                     "The answer '1e2' is read as 1 piece: the count stops at the first character "
                     "that is not a digit. One piece cannot be twisted: answer 'Number of pieces "
                     "for vrillet?' with a whole number from 2 to 32767."},
        failure_case{"CountStopsAtThePoint", "\n\n\n\n1.9\n\n", 5, nullptr,
                     "The answer '1.9' is read as 1 piece: the count stops at the first character "
                     "that is not a digit. One piece cannot be twisted: answer 'Number of pieces "
                     "for vrillet?' with a whole number from 2 to 32767."},
        // A long answer is quoted cut to its start, on a character boundary:
        // a cut at 40 bytes would fall inside the twentieth "é" (two bytes in
        // UTF-8).
        failure_case{"CountQuotedCutOnACharacter", "\n\n\n\n1" + repeated("\xc3\xa9", 30) + "\n\n",
                     5, nullptr,
                     "The answer '1" + repeated("\xc3\xa9", 19) +
                         "...' is read as 1 piece: the count stops at the first character that is "
                         "not a digit. One piece cannot be twisted: answer 'Number of pieces for "
                         "vrillet?' with a whole number from 2 to 32767."},
        // Only the angle fault needs the twist count.
        failure_case{"StepBeyondDoubles", "\n\n\n\n2\n1e307\n", 6, nullptr,
                     "The twists turn the pieces beyond the largest angle the file can hold: "
                     "answer 'Number of many twists?' with fewer twists."},
        failure_case{"AnglesBeyondDoubles", "\n\n\n\n1000\n1e306\n", 6, nullptr,
                     "The twists turn the pieces beyond the largest angle the file can hold: "
                     "answer 'Number of many twists?' with fewer twists."}),
    [](const testing::TestParamInfo<failure_case>& info) { return info.param.name; });

// Permissions do not stop root, so as root the program runs as the user
// nobody for these cases (through setpriv of util-linux).
wrapper unprivileged() {
    if (geteuid() != 0) {
        return {};
    }
    return {"sh", "-c",
            "setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null || exit 121\n"
            "exec setpriv --reuid=65534 --regid=65534 --clear-groups -- \"$@\"",
            "sh"};
}

// The folders from `path` up to the root that the unprivileged user cannot
// enter (no search permission for others), the first one found; empty when
// every one can be entered.
fs::path first_closed_folder(const fs::path& path) {
    for (fs::path at = fs::absolute(path).parent_path();; at = at.parent_path()) {
        if ((fs::status(at).permissions() & fs::perms::others_exec) == fs::perms::none) {
            return at;
        }
        if (at == at.root_path()) {
            return {};
        }
    }
}

// The program as another user can start it: a copy in `folder`, which that
// user can read and run wherever the build folder lies (under /root, in a
// private home). An emulator in front of it reads the copy too. The original
// command comes back at the end of the scope.
class program_for_others {
  public:
    explicit program_for_others(const fs::path& folder) : original_(korvelan_command.back()) {
        const fs::path copy = folder / "program" / fs::path(original_).filename();
        fs::create_directory(copy.parent_path());
        fs::copy_file(original_, copy);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(copy.parent_path(), fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
        closed_ = first_closed_folder(copy);
        korvelan_command.back() = copy.string();
    }
    program_for_others(const program_for_others&) = delete;
    program_for_others& operator=(const program_for_others&) = delete;
    ~program_for_others() { korvelan_command.back() = original_; }

    // A folder on the way to the copy that the other user cannot enter.
    const fs::path& closed_folder() const { return closed_; }

  private:
    std::string original_;
    fs::path closed_;
};

TEST(Permissions, ReadOnlyFolderAndFile) {
    if (windows_program) {
        GTEST_SKIP() << "Linux-only failure: Linux permissions, for root through setpriv as "
                        "another user, whom wine does not let use this user's prefix";
    }
    temp_folder folder;
    fs::permissions(folder.path(),
                    fs::perms::all & ~fs::perms::group_write & ~fs::perms::others_write);
    std::optional<program_for_others> program;
    if (!unprivileged().empty()) {
        program.emplace(folder.path());
        if (!program->closed_folder().empty()) {
            GTEST_SKIP() << "the unprivileged user cannot enter " << program->closed_folder()
                         << ", where the temporary folders lie (TMPDIR)";
        }
    }
    fs::create_directory(folder / "ro");
    fs::permissions(folder / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                       fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
    write_file(folder / "locked.pov", "keep\n");
    fs::permissions(folder / "locked.pov",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    for (const std::string file_name : {"ro/x.pov", "locked.pov"}) {
        const outcome run = run_korvelan(folder.path(), file_name + "\n", {}, unprivileged());
        if (run.status == setup_refused) {
            GTEST_SKIP() << "running as root, and cannot run korvelan as an unprivileged user here";
        }
        if (run.status == 126 || run.status == 127) {
            GTEST_SKIP() << "the unprivileged user cannot start korvelan (status " << run.status
                         << ")";
        }
        EXPECT_EQ(run.status, 1) << file_name;
        EXPECT_EQ(run.console, as_console(banner + prompts_up_to(6) + creating(file_name) +
                                          error_report("Opening file.")));
    }
    EXPECT_TRUE(fs::is_empty(folder / "ro"));
    EXPECT_EQ(read_file(folder / "locked.pov"), "keep\n");
}

// A small tmpfs, nearly full: the file's writes fail with no space left.
// Only where the test may mount one, in a mount namespace of the program's
// own (util-linux unshare), so nothing stays mounted.
TEST(Permissions, FullFileSystem) {
    if (windows_program) {
        GTEST_SKIP() << "Linux-only failure: a full tmpfs mounted in a mount namespace of "
                        "korvelan's own";
    }
    temp_folder folder;
    fs::create_directory(folder / "full");
    // Three of its four pages taken: the default file needs two.
    const wrapper full_disk = {
        "sh", "-c",
        "unshare --mount --propagation private true 2>/dev/null || exit 121\n"
        "exec unshare --mount --propagation private sh -c '"
        "mount -t tmpfs -o size=16k tmpfs full 2>/dev/null || exit 121\n"
        "head -c 12288 /dev/zero > full/filler || exit 121\n"
        "exec \"$@\"' sh \"$@\"",
        "sh"};
    const outcome run = run_korvelan(folder.path(), "full/twist.pov\n", {}, full_disk);
    if (run.status == setup_refused) {
        GTEST_SKIP() << "this machine does not let the test mount a small tmpfs";
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, as_console(banner + prompts_up_to(6) + creating("full/twist.pov") +
                                      error_report("Writing string to file.")));
}

// --- failed reads, an unwritable console, limits ------------------------------

// True when korvelan runs under an emulator (the aarch64 phase): a library
// of the test's machine cannot be loaded into it.
bool under_emulator() {
    return korvelan_command.size() > 1;
}

// Runs korvelan in `folder` with the given descriptors as its standard input,
// output and error (-1: closed) and `environment` added to the test's.
outcome run_with_descriptors(const fs::path& folder, const int (&streams)[3],
                             const wrapper& wrapped = {},
                             const std::vector<std::string>& environment = {}) {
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

// Descriptors for run_with_descriptors, closed at the end of the case.
class descriptors {
  public:
    descriptors() = default;
    descriptors(const descriptors&) = delete;
    descriptors& operator=(const descriptors&) = delete;
    ~descriptors() {
        for (const int opened : opened_) {
            close(opened);
        }
    }
    int open_path(const fs::path& path, int flags) {
        const int opened = open(path.c_str(), flags | O_CLOEXEC, 0644);
        if (opened < 0) {
            throw std::runtime_error("cannot open " + path.string());
        }
        opened_.push_back(opened);
        return opened;
    }
    // Takes a descriptor opened otherwise, to be closed with the others.
    void adopt(int descriptor) { opened_.push_back(descriptor); }
    // A file with `text` in it, open for reading.
    int text(const fs::path& path, const std::string& content) {
        write_file(path, content);
        return open_path(path, O_RDONLY);
    }

  private:
    std::vector<int> opened_;
};

std::string cannot_write_console(int error) {
    return "korvelan: cannot write to standard output: "s + std::strerror(error) + "\n";
}

// A file name with "*/" or "/*" would end or open a comment of the file
// (its first and last comments hold the name, and POV-Ray comments nest), so
// POV-Ray could not read it. It is refused right after it is answered,
// before anything is opened: an existing file and a FIFO keep their text, and
// a name that could be created is not.
TEST(EndToEnd, NameThatBreaksTheCommentsIsRefused) {
    const std::string refusal =
        "The file name holds '/*' or '*/', which would break the comments of the file: answer "
        "'Vrillet filename?' with a name without them.";
    temp_folder folder;
    const fs::path starred = folder / "a*";
    fs::create_directory(starred);
    write_file(starred / "t.pov", "old\n");
    ASSERT_EQ(mkfifo((starred / "f.pov").c_str(), 0644), 0);
    // A reader for the FIFO, so a write to it would not wait but show.
    descriptors opened;
    const int fifo = opened.open_path(starred / "f.pov", O_RDWR | O_NONBLOCK);
    for (const char* name : {"a*/t.pov", "a*/f.pov", "a*/../b.pov", "./*c.pov"}) {
        const outcome run = run_korvelan(folder.path(), name + "\n\n\n\n\n\n"s);
        EXPECT_EQ(run.status, 1) << name;
        EXPECT_EQ(run.console, as_console(banner + prompts_up_to(1) + error_report(refusal)))
            << name;
    }
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"a*"});
    EXPECT_EQ(read_file(starred / "t.pov"), "old\n");
    char byte;
    EXPECT_EQ(read(fifo, &byte, 1), -1) << "the FIFO was written to";
    EXPECT_EQ(errno, EAGAIN);
}

class ReadFailures : public testing::TestWithParam<const char*> {};

// A failed read is no end of the input: the report, status 1, and an
// existing file keeps its text. `korvelan < /`, and `nohup korvelan` at a
// terminal (standard input opened for writing only), once made a default
// file over it with status 0.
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
// all the same and holds no console text. Once the status was 0, and a
// closed standard output became the file's descriptor.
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

// A pipe holding `content`, its writing end closed: the reading end.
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

// All that is in a pipe whose every writer has ended.
std::string drain(int descriptor) {
    std::string text;
    char chunk[4096];
    for (ssize_t n; (n = read(descriptor, chunk, sizeof chunk)) > 0;) {
        text.append(chunk, static_cast<std::size_t>(n));
    }
    return text;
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
        korvelan_command.push_back(program + redirections);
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

// The largest job's file, as an unlimited run writes it under `file_name`.
std::string largest_file(const std::string& file_name) {
    temp_folder folder;
    const outcome run = run_korvelan(folder.path(), file_name + "\n\n\n\n32767\n\n");
    EXPECT_EQ(run.status, 0);
    return read_file(folder / file_name);
}

// A file that failed in the middle holds an exact, shorter beginning of the
// complete text: nothing was written after the failure.
void expect_beginning_of(const std::string& written, const std::string& complete) {
    EXPECT_GT(written.size(), 0u);
    EXPECT_LT(written.size(), complete.size());
    EXPECT_TRUE(complete.compare(0, written.size(), written) == 0)
        << "the file is not a beginning of the complete text (" << written.size() << " bytes)";
}

const std::string largest_input = "big.pov\n\n\n\n32767\n\n";

std::string write_failure_console() {
    return as_console(banner + prompts_up_to(6) + creating("big.pov") +
                      error_report("Writing string to file."));
}

// Under `ulimit -f` the limit is a failed write like any other, with the
// report, not the end of the program by SIGXFSZ.
TEST(Limits, FileSizeLimitIsAFailedWrite) {
    if (windows_program) {
        GTEST_SKIP() << "a Linux file size limit: Windows has none, and SIGXFSZ would end wine "
                        "itself";
    }
    temp_folder folder;
    const wrapper limited = {"sh", "-c", "ulimit -f 200 2>/dev/null || exit 121\nexec \"$@\"",
                             "sh"};
    const outcome run = run_korvelan(folder.path(), largest_input, {}, limited);
    if (run.status == setup_refused) {
        GTEST_SKIP() << "this shell cannot set a file size limit";
    }
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, write_failure_console());
    expect_beginning_of(read_file(folder / "big.pov"), largest_file("big.pov"));
}

// A scene file that is a FIFO whose reader quits after 100 bytes: a failed
// write like any other, with the report and status 1, while SIGPIPE still
// ends the program for a console reader that quits. SIGPIPE from the file
// would end it right after the creation message, with no report.
TEST(SceneFileReader, ReaderThatQuitsIsAFailedWrite) {
    if (windows_program) {
        GTEST_SKIP() << "Linux-only: Windows has no FIFO, and under wine a write to one whose "
                        "reader quit never returns";
    }
    temp_folder folder;
    const fs::path fifo = folder / "big.pov";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::thread reader([&fifo] {
        const int end = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
        char first[100];
        for (std::size_t got = 0; got < sizeof first;) {
            const ssize_t n = read(end, first + got, sizeof first - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        close(end);
    });
    const outcome run = run_korvelan(folder.path(), largest_input);
    // Lets the reader go on where the program never opened the FIFO.
    const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (unblock >= 0) {
        close(unblock);
    }
    reader.join();
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.console, write_failure_console());
}

// With no descriptor left to put on a closed standard input, the program
// ends with status 1 and says so on standard error, never without a word.
TEST(Limits, NoDescriptorLeftIsSaid) {
    if (windows_program) {
        GTEST_SKIP() << "Linux-only: korvelan.exe puts nothing on a closed standard descriptor";
    }
    if (under_emulator()) {
        GTEST_SKIP() << "native only: the emulator needs descriptors of its own";
    }
    temp_folder folder;
    temp_folder io;
    descriptors opened;
    const int output = opened.open_path(io / "console", O_WRONLY | O_CREAT);
    const int error = opened.open_path(io / "errors", O_WRONLY | O_CREAT);
    const wrapper no_descriptors = {"prlimit", "--nofile=0"};
    const outcome run = run_with_descriptors(folder.path(), {-1, output, error}, no_descriptors);
    if (run.status == 127 || run.status == 126) {
        GTEST_SKIP() << "korvelan cannot start without a free descriptor (a program linked against "
                        "shared libraries needs one to load them): "
                     << read_file(io / "errors");
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(io / "console"), "");
    EXPECT_EQ(read_file(io / "errors"),
              "korvelan: standard input is closed and cannot be replaced by /dev/null: "s +
                  std::strerror(EMFILE) + "\n");
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

// The fault shim, loaded into korvelan, writing what it injected to a log in
// `io`. Empty under an emulator.
std::vector<std::string> shim_environment(const temp_folder& io, const std::string& fault) {
    return {"LD_PRELOAD="s + KORVELAN_FAULT_SHIM, "KORVELAN_FAULT_LOG=" + (io / "faults").string(),
            fault};
}

// Runs, while it lives, korvelan linked against the shared libraries in the
// place of the program under test: the shim is loaded with LD_PRELOAD, which
// the statically linked korvelan ignores.
class dynamic_program {
  public:
    dynamic_program() : original_(korvelan_command.back()) {
        korvelan_command.back() = KORVELAN_DYNAMIC_PROGRAM;
    }
    dynamic_program(const dynamic_program&) = delete;
    dynamic_program& operator=(const dynamic_program&) = delete;
    ~dynamic_program() { korvelan_command.back() = original_; }

  private:
    std::string original_;
};

// Whether the shim did inject its fault; a sanitizer runtime keeps malloc.
bool fault_injected(const temp_folder& io) {
    return fs::exists(io / "faults");
}

// One failed write (EIO) in the middle of a large job: the report, and the
// file an exact beginning. Once the blocks after the failed one were still
// written, so the file was no beginning of the right text.
TEST(InjectedFaults, FailedWriteInTheMiddle) {
    if (under_emulator()) {
        GTEST_SKIP() << "native only: the fault shim cannot be loaded into an emulated program";
    }
    dynamic_program shim_can_load;
    temp_folder folder;
    temp_folder io;
    descriptors opened;
    const int input = opened.text(io / "input", largest_input);
    const int output = opened.open_path(io / "console", O_WRONLY | O_CREAT);
    const outcome run = run_with_descriptors(folder.path(), {input, output, STDERR_FILENO}, {},
                                             shim_environment(io, "KORVELAN_FAULT_WRITE=3"));
    if (!fault_injected(io)) {
        GTEST_SKIP() << "the fault shim was not in effect";
    }
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(io / "console"), write_failure_console());
    expect_beginning_of(read_file(folder / "big.pov"), largest_file("big.pov"));
}

struct memory_case {
    const char* name;
    const char* smallest_refused;  // allocations of this many bytes or more fail
    std::string input;
    int prompts_shown;
    const char* file_name;  // shown in the creation message; nullptr when before
};

void PrintTo(const memory_case& c, std::ostream* os) {
    *os << c.name;
}

class ShortMemory : public testing::TestWithParam<memory_case> {};

// Out of memory: the report "Not enough memory.", status 1, never an abort,
// and an existing file keeps its text. The output buffer was once allocated
// after the file was opened: the program aborted and left the file empty.
TEST_P(ShortMemory, ReportAndNoFileLost) {
    const memory_case& c = GetParam();
    if (under_emulator()) {
        GTEST_SKIP() << "native only: the fault shim cannot be loaded into an emulated program";
    }
    dynamic_program shim_can_load;
    temp_folder folder;
    temp_folder io;
    write_file(folder / "twist.pov", "old\n");
    descriptors opened;
    const int input = opened.text(io / "input", c.input);
    const int output = opened.open_path(io / "console", O_WRONLY | O_CREAT);
    const outcome run = run_with_descriptors(
        folder.path(), {input, output, STDERR_FILENO}, {},
        shim_environment(io, "KORVELAN_FAULT_ALLOCATION="s + c.smallest_refused));
    if (!fault_injected(io)) {
        GTEST_SKIP() << "the fault shim was not in effect (a sanitizer runtime keeps malloc)";
    }
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(read_file(io / "console"),
              as_console(banner + prompts_up_to(c.prompts_shown) +
                         (c.file_name != nullptr ? creating(c.file_name) : "") +
                         error_report("Not enough memory.")));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"twist.pov"});
    EXPECT_EQ(read_file(folder / "twist.pov"), "old\n");
}

INSTANTIATE_TEST_SUITE_P(EndToEnd, ShortMemory,
                         testing::Values(
                             // The 64 KiB output buffer, the largest allocation of a run.
                             memory_case{"OutputBuffer", "65536", "\n\n\n\n\n\n", 6, "twist.pov"},
                             // A long answer while it is read.
                             memory_case{"LongAnswer", "6000",
                                         "\n" + std::string(4000, 'u') + "\n\n\n\n\n", 2, nullptr}),
                         [](const testing::TestParamInfo<memory_case>& info) {
                             return info.param.name;
                         });

// --- the key wait with standard input not a terminal -------------------------

// The report waits for one byte before the program ends.
TEST(KeyWait, WaitsForOneByte) {
    temp_folder folder;
    korvelan_process process(folder.path());
    process.send("nodir/x.pov\n\n\n\n\n\n");
    ASSERT_TRUE(process.wait_for_console(as_console("[Press Any Key]\n"), patience_ms));
    EXPECT_FALSE(process.wait_for_end(300)) << "ended without a key";
    process.send("k");
    ASSERT_TRUE(process.wait_for_end(patience_ms));
    EXPECT_EQ(process.result.status, 1);
}

// After Ctrl-Z the input has ended: no wait, though the pipe stays open.
TEST(KeyWait, NoWaitAfterCtrlZ) {
    temp_folder folder;
    korvelan_process process(folder.path());
    process.send("nodir/x.pov\x1a");
    ASSERT_TRUE(process.wait_for_end(patience_ms));
    EXPECT_EQ(process.result.status, 1);
    EXPECT_EQ(process.result.console,
              as_console(banner + prompts_up_to(6) + creating("nodir/x.pov") +
                         error_report("Opening file.")));
}

// --- the console at a terminal --------------------------------------------------

// korvelan with a pseudo-terminal as its controlling terminal and as standard
// input, output and error. The test keeps the terminal's other side open to
// look at its settings.
class terminal_session {
  public:
    // `own_session`: the program leads a session of its own, with the terminal
    // as its controlling terminal. `adjust` changes the terminal's settings
    // before the program starts (cfmakeraw: without line editing, echo or
    // signal keys, so a key reaches the program as typed whenever it is
    // typed); initial_settings are the settings it starts with. `wrapped`
    // goes in front of korvelan's command.
    explicit terminal_session(const fs::path& folder, bool own_session = true,
                              void (*adjust)(termios*) = nullptr, const wrapper& wrapped = {}) {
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
    terminal_session(const terminal_session&) = delete;
    terminal_session& operator=(const terminal_session&) = delete;
    ~terminal_session() {
        if (!result.ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        hang_up();
    }

    // Closes the test's side of the terminal: the terminal is gone for the
    // program, and its screen can no longer be read.
    void hang_up() {
        if (master_ >= 0) {
            close(terminal_);
            close(master_);
            terminal_ = -1;
            master_ = -1;
        }
    }

    // Reads the screen until it ends with `text`: the program shows it and
    // waits. False when that does not happen within `ms` milliseconds.
    bool wait_for_screen_ending(std::string_view text, int ms) {
        return collect(ms, [&] {
            return result.console.size() >= text.size() &&
                   result.console.compare(result.console.size() - text.size(), text.size(), text) ==
                       0;
        });
    }

    // Reads the screen until `shown` holds for all it has shown so far.
    bool wait_for_screen(const std::function<bool(const std::string&)>& shown, int ms) {
        return collect(ms, [&] { return shown(result.console); });
    }

    bool wait_for_end(int ms) {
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

    // Waits until the terminal's settings satisfy `check`.
    bool wait_for_settings(const std::function<bool(const termios&)>& check, int ms) {
        return collect(ms, [&] { return check(settings()); });
    }

    void type(std::string_view keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    void send_signal(int signal_number) { kill(pid_, signal_number); }

    // Waits until the program has stopped.
    bool wait_for_stop(int ms) {
        return collect(ms, [&] {
            int status = 0;
            return waitpid(pid_, &status, WNOHANG | WUNTRACED) == pid_ && WIFSTOPPED(status);
        });
    }

    // Changes the terminal's settings, as a shell does while the program is stopped.
    void set_settings(const termios& settings) { tcsetattr(terminal_, TCSANOW, &settings); }

    termios settings() const {
        termios now = {};
        tcgetattr(terminal_, &now);
        return now;
    }

    termios initial_settings = {};
    outcome result;

  private:
    bool collect(int ms, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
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
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            poll(&ready, 1, 10);
        }
    }

    int master_ = -1;
    int terminal_ = -1;
    pid_t pid_ = -1;
};

// The console as the terminal shows it: line ends become CR LF.
std::string on_screen(const std::string& text) {
    return replaced(text, "\n", "\r\n");
}

bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Types the answers, each only once its prompt is on the screen; the screen
// must then show it exactly once, through the terminal's echo.
void answer_at_terminal(terminal_session& session, const std::vector<std::string>& answers,
                        std::string& expected) {
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_TRUE(session.wait_for_screen_ending(prompts[i], patience_ms))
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
    ASSERT_TRUE(session.wait_for_end(patience_ms));
    expected += on_screen(creating("pty.pov") + "\nPOV data file pty.pov created.\n");
    EXPECT_EQ(session.result.status, 0);
    EXPECT_EQ(session.result.console, expected);
    EXPECT_EQ(read_file(folder / "pty.pov"),
              replaced(golden("nine_of_ten"), "twist.pov", "pty.pov"));
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
}

// The key wait reads one key without echo, Ctrl-C and a key that sends
// several bytes included, and leaves the terminal's settings as they were.
TEST_F(Terminal, KeyWaitWithoutEchoRestoresTheTerminal) {
    for (const std::string key : {"x", "\x03", "\x1b[A"}) {
        SCOPED_TRACE(testing::PrintToString(key));
        temp_folder folder;
        terminal_session session(folder.path());
        std::string expected = on_screen(banner);
        answer_at_terminal(session, {"nodir/x.pov", "", "", "", "", ""}, expected);
        expected += on_screen(creating("nodir/x.pov") + error_report("Opening file."));
        ASSERT_TRUE(session.wait_for_screen_ending(on_screen("[Press Any Key]\n"), patience_ms))
            << session.result.console;
        ASSERT_TRUE(session.wait_for_settings(
            [](const termios& now) { return (now.c_lflag & (ECHO | ICANON | ISIG)) == 0; },
            patience_ms))
            << "the terminal was not set for one key without echo";
        EXPECT_FALSE(session.wait_for_end(200)) << "ended without a key";
        session.type(key);
        ASSERT_TRUE(session.wait_for_end(patience_ms));
        EXPECT_EQ(session.result.status, 1) << "signal " << session.result.signal;
        EXPECT_EQ(session.result.console, expected);
        EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
    }
}

// A signal from elsewhere that ends the program during the wait still leaves
// the terminal as it was. Once only SIGHUP, SIGINT, SIGQUIT and SIGTERM did:
// SIGUSR1 or SIGALRM left it without echo.
TEST_F(Terminal, SignalDuringKeyWaitRestoresTheTerminal) {
    for (const int signal_number : {SIGTERM, SIGUSR1, SIGUSR2, SIGALRM}) {
        SCOPED_TRACE(strsignal(signal_number));
        temp_folder folder;
        terminal_session session(folder.path());
        std::string expected = on_screen(banner);
        answer_at_terminal(session, {"nodir/x.pov", "", "", "", "", ""}, expected);
        ASSERT_TRUE(session.wait_for_settings(
            [](const termios& now) { return (now.c_lflag & ECHO) == 0; }, patience_ms));
        session.send_signal(signal_number);
        ASSERT_TRUE(session.wait_for_end(patience_ms));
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
    ASSERT_TRUE(session.wait_for_settings(key_mode, patience_ms))
        << "the terminal was not set for one key";
}

// After the continue the key settings are back and one key ends the wait;
// afterwards the terminal is as it was.
void expect_one_key_ends_the_wait(terminal_session& session) {
    ASSERT_TRUE(session.wait_for_settings(key_mode, patience_ms))
        << "the key settings did not come back after the continue";
    EXPECT_FALSE(session.wait_for_end(200)) << "ended without a key";
    session.type("x");
    ASSERT_TRUE(session.wait_for_end(patience_ms));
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
    ASSERT_TRUE(session.wait_for_stop(patience_ms)) << "the program did not stop";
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
    ASSERT_TRUE(session.wait_for_stop(patience_ms)) << "the program did not stop";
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
    ASSERT_TRUE(session.wait_for_screen_ending(prompts[2], patience_ms)) << session.result.console;
    session.send_signal(SIGSTOP);
    ASSERT_TRUE(session.wait_for_stop(patience_ms)) << "the program did not stop";
    session.hang_up();
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_end(patience_ms));
    EXPECT_EQ(session.result.signal, 0);
    EXPECT_EQ(session.result.status, 1);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"twist.pov"});
    EXPECT_EQ(read_file(folder / "twist.pov"), "old\n");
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
    ASSERT_TRUE(session.wait_for_screen(
        [](const std::string& screen) { return screen.find(prompts[0]) != std::string::npos; },
        patience_ms))
        << session.result.console;
    ASSERT_FALSE(session.wait_for_end(500)) << "ended without an answer";
    EXPECT_EQ(session.result.console, expected + prompts[0]);
    answer_at_terminal(session, {"pty.pov", "", "", "1", "10"}, expected);
    ASSERT_TRUE(session.wait_for_screen_ending(prompts[5], patience_ms)) << session.result.console;
    session.type("\x04");
    ASSERT_TRUE(session.wait_for_end(patience_ms));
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
    ASSERT_TRUE(session.wait_for_settings(line_editing, patience_ms))
        << "the dialogue does not read whole lines";
    session.send_signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stop(patience_ms)) << "the program did not stop";
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
    session.send_signal(SIGCONT);
    ASSERT_TRUE(session.wait_for_settings(line_editing, patience_ms))
        << "whole lines did not come back after the continue";
    session.send_signal(SIGTERM);
    ASSERT_TRUE(session.wait_for_end(patience_ms));
    EXPECT_EQ(session.result.signal, SIGTERM);
    EXPECT_TRUE(same_settings(session.settings(), session.initial_settings));
    EXPECT_TRUE(fs::is_empty(folder.path()));
}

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
            return session.wait_for_screen(
                [word](const std::string& screen) {
                    return without_control_sequences(screen).find(word) != std::string::npos;
                },
                patience_ms);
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
        ASSERT_TRUE(session.wait_for_end(patience_ms));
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
    ASSERT_TRUE(session.wait_for_screen(
        [](const std::string& screen) {
            return without_control_sequences(screen).find("Vrillet") != std::string::npos;
        },
        patience_ms))
        << session.result.console;
    session.type("caf\xc3\xa9.pov\r\r\r\r\r\r");
    ASSERT_TRUE(session.wait_for_end(patience_ms));
    EXPECT_EQ(session.result.status, 0) << without_control_sequences(session.result.console);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"caf\xc3\xa9.pov"});
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    int first = 1;
    if (argc > first && std::strcmp(argv[first], "--windows") == 0) {
        windows_program = true;
        ++first;
    }
    for (int i = first; i < argc; ++i) {
        korvelan_command.push_back(argv[i]);
    }
    if (korvelan_command.empty()) {
        std::fprintf(stderr,
                     "usage: e2e_tests [gtest options] [--windows] [EMULATOR ARGS...] KORVELAN\n");
        return 2;
    }
    // The program runs in a folder of its own: its path must not depend on ours.
    std::string& program = korvelan_command.back();
    if (program.find('/') != std::string::npos) {
        program = fs::absolute(program).string();
    }
    std::signal(SIGPIPE, SIG_IGN);
    return RUN_ALL_TESTS();
}
