// The dialogue and the files it writes, korvelan run on answers from a pipe
// in a fresh folder: the default job, a table of jobs against golden files,
// the bytes of answers kept, the longest names and the largest job, and the
// refusals with their exact reports and no file touched.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "expected.h"
#include "harness/files.h"
#include "harness/program.h"

namespace {

using namespace e2e;
using namespace harness;
using namespace std::string_literals;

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
        // A C run-time reading text would turn CR CR LF into CR LF, and the
        // reader would drop that CR too: "Union Name : U */" on Windows.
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

}  // namespace
