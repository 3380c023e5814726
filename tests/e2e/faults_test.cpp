// Faults of the disk and of the system, each a report and status 1 with no
// file lost: permissions, a full file system, a file size limit, a scene
// file whose reader quits, no descriptor left, and a failed write, close or
// allocation injected by the fault shim; two runs on one file, and a file
// written in place.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "expected.h"
#include "harness/files.h"
#include "harness/program.h"

namespace {

using namespace e2e;
using namespace harness;
using namespace std::string_literals;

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

// korvelan linked against the shared libraries, run in `folder` on `input`
// with the fault shim set to `fault`: its status, its console text, and
// whether the shim injected the fault.
struct shim_outcome {
    outcome run;
    std::string console;
    bool injected = false;
};

shim_outcome run_with_shim(const fs::path& folder, const std::string& input,
                           const std::string& fault) {
    dynamic_program shim_can_load;
    temp_folder io;
    descriptors opened;
    const int in = opened.text(io / "input", input);
    const int out = opened.open_path(io / "console", O_WRONLY | O_CREAT);
    shim_outcome result;
    result.run =
        run_with_descriptors(folder, {in, out, STDERR_FILENO}, {}, shim_environment(io, fault));
    result.console = read_file(io / "console");
    result.injected = fault_injected(io);
    return result;
}

struct file_fault_case {
    const char* name;
    const char* fault;        // the shim's setting
    bool every_byte_written;  // the fault comes after the last write
};

void PrintTo(const file_fault_case& c, std::ostream* os) {
    *os << c.name;
}

class InjectedFaults : public testing::TestWithParam<file_fault_case> {};

// A fault of the scene file in a large job: the report and status 1, never
// "created", and the file as far as it was written. After a failed write
// (EIO) in the middle, an exact beginning: a block written after the failed
// one would make it no beginning of the right text. After a failed close
// (EIO, as on a file system that stores the bytes only at the close), every
// byte.
TEST_P(InjectedFaults, ReportedWithTheFileAsWritten) {
    const file_fault_case& c = GetParam();
    if (under_emulator()) {
        GTEST_SKIP() << "native only: the fault shim cannot be loaded into an emulated program";
    }
    temp_folder folder;
    const shim_outcome faulty = run_with_shim(folder.path(), largest_input, c.fault);
    if (!faulty.injected) {
        GTEST_SKIP() << "the fault shim was not in effect";
    }
    EXPECT_EQ(faulty.run.signal, 0);
    EXPECT_EQ(faulty.run.status, 1);
    EXPECT_EQ(faulty.console, write_failure_console());
    if (c.every_byte_written) {
        EXPECT_TRUE(read_file(folder / "big.pov") == largest_file("big.pov"));
    } else {
        expect_beginning_of(read_file(folder / "big.pov"), largest_file("big.pov"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, InjectedFaults,
    testing::Values(file_fault_case{"FailedWriteInTheMiddle", "KORVELAN_FAULT_WRITE=3", false},
                    file_fault_case{"FailedCloseOfTheFile", "KORVELAN_FAULT_CLOSE=1", true}),
    [](const testing::TestParamInfo<file_fault_case>& info) { return info.param.name; });

// --- two runs on one file ------------------------------------------------------

// "" when `file` holds no NUL byte, else where the first one is.
std::string without_nul_bytes_message(const std::string& file) {
    const std::size_t nul = file.find('\0');
    return nul == std::string::npos ? "" : "a NUL byte at " + std::to_string(nul);
}

// The console of a run that waited for another program to let go of its file.
std::string success_after_waiting(const std::string& file_name) {
    return as_console(banner + prompts_up_to(6) + creating(file_name) +
                      "Waiting for another program to finish writing " + file_name + "...\n" +
                      "\nPOV data file " + file_name + " created.\n");
}

// A second run on a file that a first run is still writing (on a slow disk)
// waits until the first has closed it, then writes its own whole file: both
// say "created" and both are right. Were the file emptied at once, the
// first run would go on writing at its far offset: the second run's text,
// NUL bytes, then the end of the first run's text.
TEST(SameFile, SecondRunWaitsForTheFirst) {
    if (under_emulator()) {
        GTEST_SKIP() << "native only: the fault shim that slows the disk cannot be loaded into an "
                        "emulated program";
    }
    dynamic_program shim_can_load;
    temp_folder folder;
    temp_folder io;
    descriptors opened;
    const int input = opened.text(io / "input", "same.pov\n\n\n\n32767\n\n");
    const int output = opened.open_path(io / "console", O_WRONLY | O_CREAT);
    outcome first;
    std::thread first_run([&] {
        first = run_with_descriptors(folder.path(), {input, output, STDERR_FILENO}, {},
                                     shim_environment(io, "KORVELAN_SLOW_WRITE=20"));
    });
    // The first run has its file and has written a part of it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    std::error_code no_file;
    while (fs::file_size(folder / "same.pov", no_file) == 0 || no_file) {
        if (std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        usleep(1000);
    }
    const outcome second = run_korvelan(folder.path(), "same.pov\n\n\n\n\n\n");
    first_run.join();
    if (!fault_injected(io)) {
        GTEST_SKIP() << "the fault shim was not in effect";
    }
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(read_file(io / "console"), success_console("same.pov"));
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.console, success_after_waiting("same.pov"));
    const std::string file = read_file(folder / "same.pov");
    EXPECT_EQ(without_nul_bytes_message(file), "");
    EXPECT_EQ(file, replaced(golden("default"), "twist.pov", "same.pov"));
}

// The file of `input`, as a run alone writes it.
std::string file_of_a_run_alone(const std::string& input, const std::string& file_name) {
    temp_folder folder;
    const outcome run = run_korvelan(folder.path(), input);
    EXPECT_EQ(run.status, 0);
    return read_file(folder / file_name);
}

// Two runs started together on one name, a large file and a small one: both
// say "created", and the file is one of the two whole, never a mix of both.
// The large file (a piece name of 1,000 characters, about 36 MB) is written
// long enough that the small run starts while it is being written. Which
// run opens the file first is up to the system, so a few rounds.
TEST(SameFile, RunsStartedTogetherLeaveOneWholeFile) {
    const std::string large = "same.pov\n\n" + std::string(1000, 'P') + "\n\n32767\n";
    const std::string small = "same.pov\n\nOther\n\n\n";
    const std::string large_file = file_of_a_run_alone(large + "\n", "same.pov");
    const std::string small_file = file_of_a_run_alone(small + "\n", "same.pov");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        temp_folder folder;
        korvelan_process first(folder.path());
        korvelan_process second(folder.path());
        // Both wait for their last answer, which then comes to both at once.
        first.send(large);
        second.send(small);
        ASSERT_TRUE(first.wait_for_console(prompts[5]));
        ASSERT_TRUE(second.wait_for_console(prompts[5]));
        first.send("\n");
        second.send("\n");
        first.close_input();
        second.close_input();
        ASSERT_TRUE(first.wait_for_end());
        ASSERT_TRUE(second.wait_for_end());
        // Either may have had to wait for the other.
        for (const korvelan_process* run : {&first, &second}) {
            EXPECT_EQ(run->result.status, 0);
            EXPECT_TRUE(run->result.console == success_console("same.pov") ||
                        run->result.console == success_after_waiting("same.pov"))
                << run->result.console;
        }
        const std::string file = read_file(folder / "same.pov");
        EXPECT_EQ(without_nul_bytes_message(file), "");
        EXPECT_TRUE(file == large_file || file == small_file)
            << "the file (" << file.size() << " bytes) is neither run's file";
    }
}

// The file held by another program: a whole-file record lock, the one a
// korvelan run takes, held by this test until release(). Any other
// descriptor of the file that the test closed would end the lock, so the
// file is read through this one.
class held_file {
  public:
    explicit held_file(const fs::path& path) : descriptor_(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        struct flock whole = {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        held_ = descriptor_ >= 0 && fcntl(descriptor_, F_SETLK, &whole) == 0;
    }
    held_file(const held_file&) = delete;
    held_file& operator=(const held_file&) = delete;
    ~held_file() { release(); }

    bool held() const { return held_; }

    // The text of the held file, wherever its name went.
    std::string text() const {
        std::string text(static_cast<std::size_t>(lseek(descriptor_, 0, SEEK_END)), '\0');
        return pread(descriptor_, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size())
                   ? text
                   : "(unreadable)";
    }

    void release() {
        if (descriptor_ >= 0) {
            close(descriptor_);
            descriptor_ = -1;
        }
    }

  private:
    int descriptor_;
    bool held_ = false;
};

const std::string waiting_for_f = "Waiting for another program to finish writing f.pov...\n";

struct meanwhile_case {
    const char* name;
    // What happens to the name while the run waits.
    void (*meanwhile)(const temp_folder& folder);
};

void PrintTo(const meanwhile_case& c, std::ostream* os) {
    *os << c.name;
}

class WhileWaiting : public testing::TestWithParam<meanwhile_case> {};

// A run whose file another program holds says at once that it waits, right
// after the creation message, and writes once the other has let go: into
// the file the name leads to then. Were the file it opened first written, a
// file renamed over the name would keep the other text and a removed name
// would be no file, under "created".
TEST_P(WhileWaiting, TheFileNamedIsTheFileWritten) {
    if (windows_program) {
        GTEST_SKIP() << "a record lock of Linux does not hold korvelan.exe, which waits for "
                        "Windows share modes and opens the name anew at each try";
    }
    temp_folder folder;
    write_file(folder / "f.pov", "the other program's text\n");
    held_file other(folder / "f.pov");
    ASSERT_TRUE(other.held());
    korvelan_process run(folder.path());
    run.send("f.pov\n\n\n\n\n\n");
    run.close_input();
    const std::string waiting =
        as_console(banner + prompts_up_to(6) + creating("f.pov") + waiting_for_f);
    ASSERT_TRUE(run.wait_for_console(waiting)) << run.result.console;
    EXPECT_EQ(run.result.console, waiting);
    GetParam().meanwhile(folder);
    other.release();
    ASSERT_TRUE(run.wait_for_end());
    EXPECT_EQ(run.result.status, 0);
    EXPECT_EQ(run.result.console, success_after_waiting("f.pov"));
    EXPECT_EQ(read_file(folder / "f.pov"), replaced(golden("default"), "twist.pov", "f.pov"));
}

INSTANTIATE_TEST_SUITE_P(
    EndToEnd, WhileWaiting,
    testing::Values(meanwhile_case{"NameKept", [](const temp_folder&) {}},
                    meanwhile_case{"RenamedOver",
                                   [](const temp_folder& folder) {
                                       write_file(folder / "t", "a newer text\n");
                                       fs::rename(folder / "t", folder / "f.pov");
                                   }},
                    meanwhile_case{"Removed",
                                   [](const temp_folder& folder) {
                                       fs::remove(folder / "f.pov");
                                   }}),
    [](const testing::TestParamInfo<meanwhile_case>& info) { return info.param.name; });

// A run stopped while it waits for another program leaves that program's
// file as it was: the file is emptied only once the lock is held, never
// when it is opened.
TEST(SameFile, RunStoppedWhileWaitingLeavesTheFile) {
    if (windows_program) {
        GTEST_SKIP() << "a record lock of Linux does not hold korvelan.exe; a Ctrl-C reaches "
                        "a Windows console program otherwise";
    }
    temp_folder folder;
    const std::string text = replaced(golden("default"), "twist.pov", "f.pov");
    write_file(folder / "f.pov", text);
    held_file other(folder / "f.pov");
    ASSERT_TRUE(other.held());
    korvelan_process run(folder.path());
    run.send("f.pov\n\n\n\n\n\n");
    run.close_input();
    ASSERT_TRUE(run.wait_for_console(waiting_for_f)) << run.result.console;
    run.signal(SIGINT);
    ASSERT_TRUE(run.wait_for_end());
    EXPECT_EQ(run.result.signal, SIGINT);
    EXPECT_EQ(other.text(), text);
    other.release();
    EXPECT_EQ(read_file(folder / "f.pov"), text);
}

// An existing file is written in place, as the shell's `>` writes it: a
// symbolic link leads to the file it names, which keeps its mode and its
// other link.
TEST(SameFile, ExistingFileWrittenInPlace) {
    if (windows_program) {
        GTEST_SKIP() << "Linux links and modes";
    }
    temp_folder folder;
    fs::create_directory(folder / "data");
    const fs::path real = folder / "data" / "real.pov";
    write_file(real, std::string(20000, 'x'));
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(real, mode);
    fs::create_hard_link(real, folder / "data" / "other.pov");
    fs::create_symlink("data/real.pov", folder / "link.pov");
    const outcome run = run_korvelan(folder.path(), "link.pov\n\n\n\n\n\n");
    EXPECT_EQ(run.status, 0);
    const std::string expected = replaced(golden("default"), "twist.pov", "link.pov");
    EXPECT_TRUE(fs::is_symlink(folder / "link.pov"));
    EXPECT_EQ(read_file(real), expected);
    EXPECT_EQ(read_file(folder / "data" / "other.pov"), expected);
    EXPECT_EQ(fs::status(real).permissions(), mode);
    EXPECT_EQ(fs::hard_link_count(real), 2u);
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
// and an existing file keeps its text: memory that runs out once the file
// is opened would leave it emptied.
TEST_P(ShortMemory, ReportAndNoFileLost) {
    const memory_case& c = GetParam();
    if (under_emulator()) {
        GTEST_SKIP() << "native only: the fault shim cannot be loaded into an emulated program";
    }
    temp_folder folder;
    write_file(folder / "twist.pov", "old\n");
    const shim_outcome short_of_memory =
        run_with_shim(folder.path(), c.input, "KORVELAN_FAULT_ALLOCATION="s + c.smallest_refused);
    if (!short_of_memory.injected) {
        GTEST_SKIP() << "the fault shim was not in effect (a sanitizer runtime keeps malloc)";
    }
    EXPECT_EQ(short_of_memory.run.signal, 0);
    EXPECT_EQ(short_of_memory.run.status, 1);
    EXPECT_EQ(short_of_memory.console,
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

}  // namespace
