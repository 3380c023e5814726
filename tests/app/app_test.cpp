// The dialogue in-process: line reading, prompts, conversions, refusals, and
// a whole run into a temporary file; the error report's text.
#include "app/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "support/error_report.h"

namespace {

using namespace std::string_literals;

const std::string banner =
    "\n\n\n\n" + std::string(67, '_') + "\n\n[ KORVELAN V1.0 ]\n" +
    "This program creates a POVRAY raytracer data file of a twisted object.\n" +
    "See KORVELAN.doc for more details.\n" + std::string(67, '_') + "\n";

const std::string all_prompts =
    "Vrillet filename? [twist.pov]: Union name? [Macaroni]: Quadric name? [Part]: "
    "Length of vrillet? [20.0]: Number of pieces for vrillet? [50]: "
    "Number of many twists? [1.0]: ";

// --- line reading ---------------------------------------------------------

struct reading_case {
    const char* name;
    std::string input;
    std::vector<std::string> answers;  // the first answers read
    bool ended;                        // the input has ended after them
};

void PrintTo(const reading_case& c, std::ostream* os) {
    *os << c.name;
}

class LineReading : public testing::TestWithParam<reading_case> {};

TEST_P(LineReading, Answers) {
    const reading_case& c = GetParam();
    std::istringstream input(c.input);
    app::line_reader reader(input);
    std::string answer = "left over";
    for (const std::string& expected : c.answers) {
        ASSERT_TRUE(reader.read_answer(answer));
        EXPECT_EQ(answer, expected);
    }
    EXPECT_EQ(reader.ended(), c.ended);
    // Every answer after the end is empty: nothing is carried over.
    if (c.ended) {
        ASSERT_TRUE(reader.read_answer(answer));
        EXPECT_EQ(answer, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    App, LineReading,
    testing::Values(reading_case{"LineFeeds", "a\nbc\n\nd\n", {"a", "bc", "", "d"}, false},
                    reading_case{"CrLf", "a\r\nb\r\n", {"a", "b"}, false},
                    // Only the CR right before the LF is dropped.
                    reading_case{"CrElsewhereStays", "a\rb\r\r\n\r\n", {"a\rb\r", ""}, false},
                    reading_case{"CrBeforeEndStays", "a\r", {"a\r"}, true},
                    reading_case{"LastLineWithoutLineFeed", "a\nlast", {"a", "last"}, true},
                    reading_case{"EmptyInput", "", {""}, true},
                    reading_case{"EndsEarly", "a\n", {"a", ""}, true},
                    reading_case{"BlanksKept", "  a b \t\n", {"  a b \t"}, false},
                    // Ctrl-Z ends the input; text before it is the last answer.
                    reading_case{"CtrlZAfterText",
                                 "ab\x1a"
                                 "cd\nef\n",
                                 {"ab", ""},
                                 true},
                    reading_case{"CtrlZAtLineStart",
                                 "a\n\x1a"
                                 "b\nc\n",
                                 {"a", ""},
                                 true},
                    reading_case{"CrBeforeCtrlZStays", "a\r\x1a", {"a\r"}, true},
                    // A NUL ends the answer's text; the rest of its line is dropped.
                    reading_case{"NulEndsText", "ab\0cd\nef\n"s, {"ab", "ef"}, false},
                    reading_case{"NulFirst", "\0x\r\ny\n"s, {"", "y"}, false},
                    reading_case{"HighBytes", "\xe9t\xe9\xff\n", {"\xe9t\xe9\xff"}, false}),
    [](const testing::TestParamInfo<reading_case>& info) { return info.param.name; });

TEST(LineReading, LongestLineWhole) {
    const std::string longest(app::max_answer_length, 'x');
    // With CR LF the CR is not part of the line: still accepted.
    std::istringstream input(longest + "\r\n" + longest + "\nnext\n");
    app::line_reader reader(input);
    std::string answer;
    ASSERT_TRUE(reader.read_answer(answer));
    EXPECT_EQ(answer, longest);
    ASSERT_TRUE(reader.read_answer(answer));
    EXPECT_EQ(answer, longest);
    ASSERT_TRUE(reader.read_answer(answer));
    EXPECT_EQ(answer, "next");
}

TEST(LineReading, LongerLineRefused) {
    for (const std::string& line : {std::string(app::max_answer_length + 1, 'x'),
                                    // Bytes after a NUL count for the line's length.
                                    "a"s + '\0' + std::string(app::max_answer_length, 'x'),
                                    // A CR that does not stand before the LF counts.
                                    "\r" + std::string(app::max_answer_length, 'x')}) {
        std::istringstream input(line + "\nnext\n");
        app::line_reader reader(input);
        std::string answer;
        EXPECT_FALSE(reader.read_answer(answer)) << line.size();
    }
}

// Input whose read fails once `text` has been read, as a console stream
// does on EIO or EBADF: the exception from underflow puts the reading
// stream into its bad state.
class failing_input : public std::streambuf {
  public:
    explicit failing_input(std::string text) : text_(std::move(text)) {
        setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    int_type underflow() override { throw std::runtime_error("read failed"); }

  private:
    std::string text_;
};

// A failed read is not the end of the input: the reader tells it apart and
// reads nothing more. Taken for an ended input, it would leave the remaining
// answers empty.
TEST(LineReading, FailedReadIsNoEnd) {
    failing_input bytes("a\nbc");
    std::istream input(&bytes);
    app::line_reader reader(input);
    std::string answer;
    ASSERT_TRUE(reader.read_answer(answer));
    EXPECT_EQ(answer, "a");
    EXPECT_FALSE(reader.failed());
    ASSERT_TRUE(reader.read_answer(answer));
    EXPECT_EQ(answer, "bc");
    EXPECT_TRUE(reader.failed());
    EXPECT_TRUE(reader.ended());
}

// The read failure is reported right after the prompt whose answer could not
// be read, before any file exists.
TEST(AskParameters, FailedReadReported) {
    for (const char* text : {"", "x.pov\nU\n", "x.pov\nU\nQ\n1\n10\n"}) {
        failing_input bytes(text);
        std::istream input(&bytes);
        std::ostringstream console;
        app::line_reader reader(input);
        twist::twist_job job;
        app::answers_read read;
        EXPECT_EQ(app::ask_parameters(reader, console, job, read), "Reading answer.") << text;
        const std::string typed = text;
        const auto lines = std::count(typed.begin(), typed.end(), '\n');
        std::size_t at = 0;
        for (int i = 0; i <= lines; ++i) {
            at = all_prompts.find(": ", at) + 2;
        }
        EXPECT_EQ(console.str(), all_prompts.substr(0, at)) << text;
    }
}

// --- the questions ----------------------------------------------------------

struct dialogue_result {
    app::failure refusal;
    std::string console;
    twist::twist_job job;
    app::answers_read read;
};

dialogue_result ask(const std::string& input) {
    std::istringstream answers(input);
    std::ostringstream console;
    app::line_reader reader(answers);
    dialogue_result result;
    result.refusal = app::ask_parameters(reader, console, result.job, result.read);
    result.console = console.str();
    return result;
}

TEST(AskParameters, AnswersAndConversions) {
    const dialogue_result r = ask(" a.pov \nmy union\nmy part\n1d1\n5.5\n-0.5\n");
    ASSERT_FALSE(r.refusal) << *r.refusal;
    EXPECT_EQ(r.console, all_prompts);
    EXPECT_EQ(r.job.file_name, " a.pov ");
    EXPECT_EQ(r.job.union_name, "my union");
    EXPECT_EQ(r.job.quadric_name, "my part");
    EXPECT_EQ(r.job.length, 10.0);
    EXPECT_EQ(r.job.pieces, 5);
    EXPECT_EQ(r.job.twists, -0.5);
    // Steps are derived once the answers are in.
    EXPECT_EQ(r.job.y_step, 2.5);
    EXPECT_EQ(r.job.angle_step, -45.0);
}

TEST(AskParameters, DefaultsForEmptyZeroAndNonNumbers) {
    for (const char* input :
         {"", "\n\n\n\n\n\n", "\n\n\nabc\n65536\n0\n", "\n\n\n-0\nx\n1e-400\n"}) {
        const dialogue_result r = ask(input);
        ASSERT_FALSE(r.refusal) << *r.refusal;
        EXPECT_EQ(r.console, all_prompts) << input;
        EXPECT_EQ(r.job.file_name, "twist.pov");
        EXPECT_EQ(r.job.length, 20.0) << input;
        EXPECT_EQ(r.job.pieces, 50) << input;
        EXPECT_EQ(r.job.twists, 1.0) << input;
    }
}

// An answer is never carried over into a later question when input ends.
TEST(AskParameters, InputEndingEarlyGivesDefaults) {
    const dialogue_result r = ask("f.pov\nU\nQ\n7");
    ASSERT_FALSE(r.refusal);
    EXPECT_EQ(r.console, all_prompts);
    EXPECT_EQ(r.job.length, 7.0);
    EXPECT_EQ(r.job.pieces, 50);
    EXPECT_EQ(r.job.twists, 1.0);
}

// How each number was read: the value the run goes on with and why it may
// differ from the answer; empty where the dialogue stopped before it.
TEST(AskParameters, NumbersAsRead) {
    using count = app::count_read;
    using number = app::number_read;
    struct reading_case {
        const char* input;
        int asked;
        std::optional<number> length;
        std::optional<count> pieces;
        std::optional<number> twists;
    };
    const reading_case cases[] = {
        {"\n\n\n12 units\n5.5\n-0\n", 6, number{12, false}, count{5, false, true, false},
         number{1, true}},
        {"\n\n\nabc\n65538\n2\n", 6, number{20, true}, count{2, false, false, true},
         number{2, false}},
        {"\n\n\n\nx\n", 6, number{20, true}, count{50, true, true, false}, number{1, true}},
        {"\n\n\n3\n99999.5\n", 5, number{3, false}, count{-31073, false, true, true}, {}},
        {"\n\n\n1e400\n", 4, {}, {}, {}},
        {"a*/\n", 1, {}, {}, {}},
    };
    // A reading as the tuple of its fields, so that readings compare and print whole.
    const auto number_fields = [](const std::optional<number>& n) {
        return n ? std::optional(std::tuple(n->value, n->defaulted)) : std::nullopt;
    };
    const auto count_fields = [](const std::optional<count>& n) {
        return n ? std::optional(std::tuple(n->value, n->defaulted, n->stopped_early, n->wrapped))
                 : std::nullopt;
    };
    for (const reading_case& c : cases) {
        const dialogue_result r = ask(c.input);
        EXPECT_EQ(r.read.questions_asked, c.asked) << c.input;
        EXPECT_EQ(number_fields(r.read.length), number_fields(c.length)) << c.input;
        EXPECT_EQ(count_fields(r.read.pieces), count_fields(c.pieces)) << c.input;
        EXPECT_EQ(number_fields(r.read.twists), number_fields(c.twists)) << c.input;
    }
}

struct refusal_case {
    const char* name;
    std::string input;
    int prompts_shown;  // the refusal comes right after the answer that decides it
    std::string message;
};

void PrintTo(const refusal_case& c, std::ostream* os) {
    *os << c.name;
}

class Refusals : public testing::TestWithParam<refusal_case> {};

TEST_P(Refusals, MessageAfterTheDecidingAnswer) {
    const refusal_case& c = GetParam();
    const dialogue_result r = ask(c.input);
    ASSERT_TRUE(r.refusal);
    EXPECT_EQ(*r.refusal, c.message);
    std::size_t at = 0;
    for (int i = 0; i < c.prompts_shown; ++i) {
        at = all_prompts.find(": ", at) + 2;
    }
    EXPECT_EQ(r.console, all_prompts.substr(0, at));
}

const std::string too_long_line(app::max_answer_length + 1, 'n');

const std::string comment_refusal =
    "The file name holds '/*' or '*/', which would break the comments of the file: answer "
    "'Vrillet filename?' with a name without them.";

// The refusal of a count answer of 1 followed by text, read as 1 piece,
// which quotes the answer as `shown`.
std::string one_piece_quoting(const std::string& shown) {
    return "The answer '" + shown +
           "' is read as 1 piece: the count stops at the first character that is not a digit. "
           "One piece cannot be twisted: answer 'Number of pieces for vrillet?' with a whole "
           "number from 2 to 32767.";
}

// A count answer whose quote is cut at 40 bytes: "1", `filler` x's, then
// `character` and more text. The quote keeps a character that ends by the
// cut and drops one that the cut would split.
refusal_case quote_cut(const char* name, std::size_t filler, const std::string& character,
                       bool kept) {
    const std::string start = "1" + std::string(filler, 'x');
    return {name, "\n\n\n\n" + start + character + "yyyy\n", 5,
            one_piece_quoting((kept ? start + character : start) + "...")};
}

INSTANTIATE_TEST_SUITE_P(
    App, Refusals,
    testing::Values(
        // A name that would end or open a comment of the file, refused
        // before the next question.
        refusal_case{"FileNameClosesComment", "a*/t.pov\n\n\n\n\n\n", 1, comment_refusal},
        refusal_case{"FileNameOpensComment", "x/*y/t.pov\n", 1, comment_refusal},
        refusal_case{"FileNameBothComments", "/**/\n", 1, comment_refusal},
        // At the first byte, where a search that starts one byte in misses it.
        refusal_case{"FileNameStartsWithComment", "/*t.pov\n", 1, comment_refusal},
        refusal_case{"LongFileName", too_long_line + "\n", 1,
                     "The answer to 'Vrillet filename?' is longer than 4095 characters: give a "
                     "shorter one."},
        refusal_case{"LongQuadricName", "\n\n" + too_long_line + "\n", 3,
                     "The answer to 'Quadric name?' is longer than 4095 characters: give a "
                     "shorter one."},
        refusal_case{"LongTwists", "\n\n\n\n\n" + too_long_line, 6,
                     "The answer to 'Number of many twists?' is longer than 4095 characters: "
                     "give a shorter one."},
        refusal_case{"LengthBeyondDoubles", "\n\n\n1e400\n\n\n", 4,
                     "The answer to 'Length of vrillet?' is too large in size (about 1.8e308 or "
                     "more): give a smaller length."},
        refusal_case{"NegativeLengthBeyondDoubles", "\n\n\n-2e308\n", 4,
                     "The answer to 'Length of vrillet?' is too large in size (about 1.8e308 or "
                     "more): give a smaller length."},
        refusal_case{"TwistsBeyondDoubles", "\n\n\n\n\n1e309\n", 6,
                     "The answer to 'Number of many twists?' is too large in size (about 1.8e308 "
                     "or more): give fewer twists."},
        // Faults of the length and the count come right after the count,
        // before the twist question.
        refusal_case{"OnePiece", "\n\n\n\n1\n\n", 5,
                     "One piece cannot be twisted: answer 'Number of pieces for vrillet?' with 2 "
                     "or more."},
        refusal_case{"NegativePiecesPositiveLength", "\n\n\n\n-5\n\n", 5,
                     "A negative number of pieces with a positive length never ends: answer "
                     "'Number of pieces for vrillet?' with a positive number."},
        refusal_case{"LengthTooSmall", "\n\n\n1e-320\n32767\n\n", 5,
                     "The length is too small to set that many pieces apart: answer 'Length of "
                     "vrillet?' with a larger length, or give fewer pieces."},
        // A count read otherwise than typed: the message says how it was
        // read, never "answer with a positive number" to a positive answer.
        refusal_case{"OnePieceModulo", "\n\n\n\n65537\n", 5,
                     "The answer '65537' is read as 1 piece: the count is a 16-bit number, so "
                     "32768 and more wrap around. One piece cannot be twisted: answer 'Number of "
                     "pieces for vrillet?' with a whole number from 2 to 32767."},
        refusal_case{"NegativeModulo", "\n\n\n\n-65535\n", 5,
                     "The answer '-65535' is read as 1 piece: the count is a 16-bit number, so "
                     "-32769 and less wrap around. One piece cannot be twisted: answer 'Number "
                     "of pieces for vrillet?' with a whole number from 2 to 32767."},
        refusal_case{"CountWrapsNegative", "\n\n\n\n99999\n", 5,
                     "The answer '99999' is read as -31073 pieces: the count is a 16-bit number, "
                     "so 32768 and more wrap around. A negative number of pieces with a positive "
                     "length never ends: answer 'Number of pieces for vrillet?' with a whole "
                     "number from 2 to 32767."},
        refusal_case{"CountStopsAtExponent", "\n\n\n\n1e2\n", 5,
                     "The answer '1e2' is read as 1 piece: the count stops at the first character "
                     "that is not a digit. One piece cannot be twisted: answer 'Number of pieces "
                     "for vrillet?' with a whole number from 2 to 32767."},
        refusal_case{"CountStopsAndWraps", "\n\n\n\n \t99999.5 \n", 5,
                     "The answer '99999.5' is read as -31073 pieces: the count stops at the first "
                     "character that is not a digit, and it is a 16-bit number, so 32768 and "
                     "more wrap around. A negative number of pieces with a positive length never "
                     "ends: answer 'Number of pieces for vrillet?' with a whole number from 2 to "
                     "32767."},
        refusal_case{"NegativeCountStops", "\n\n\n\n-1.5\n", 5,
                     "The answer '-1.5' is read as -1 piece: the count stops at the first "
                     "character that is not a digit. A negative number of pieces with a positive "
                     "length never ends: answer 'Number of pieces for vrillet?' with a whole "
                     "number from 2 to 32767."},
        // A sign and leading zeros are the number as typed.
        refusal_case{"SignAndZerosAsTyped", "\n\n\n\n  +0001\n", 5,
                     "One piece cannot be twisted: answer 'Number of pieces for vrillet?' with 2 "
                     "or more."},
        // The quote stays on one line and short.
        refusal_case{"ControlCharacterQuoted", "\n\n\n\n1\r2\n", 5,
                     "The answer '1?2' is read as 1 piece: the count stops at the first character "
                     "that is not a digit. One piece cannot be twisted: answer 'Number of pieces "
                     "for vrillet?' with a whole number from 2 to 32767."},
        refusal_case{"DeleteQuoted", "\n\n\n\n1"s + '\x7f' + "2\n", 5, one_piece_quoting("1?2")},
        // The lowest and the highest control character below the blank, an
        // escape among them: none reaches the console raw.
        refusal_case{"ControlCharactersAtBothEnds",
                     "\n\n\n\n1\x01\x1b\x1f"
                     "2\n",
                     5, one_piece_quoting("1???2")},
        // An answer of exactly the longest quote is shown whole, without "...".
        refusal_case{"FortyBytesShownWhole", "\n\n\n\n1" + std::string(39, 'x') + "\n", 5,
                     one_piece_quoting("1" + std::string(39, 'x'))},
        // A 4-byte UTF-8 character whose first byte is 3, 2, 1 and 0 bytes
        // before the cut, a 3-byte one 2 before, and one that ends at the cut.
        quote_cut("CutOnFourthByteOfFour", 36, "\xf0\x9f\x98\x80", false),
        quote_cut("CutOnThirdByteOfFour", 37, "\xf0\x9f\x98\x80", false),
        quote_cut("CutOnSecondByteOfFour", 38, "\xf0\x9f\x98\x80", false),
        quote_cut("CutBeforeFour", 39, "\xf0\x9f\x98\x80", false),
        quote_cut("CutOnThirdByteOfThree", 37, "\xe2\x82\xac", false),
        quote_cut("CutAfterFour", 35, "\xf0\x9f\x98\x80", true),
        refusal_case{"LongAnswerQuotedShort", "\n\n\n\n1" + std::string(100, 'x') + "\n", 5,
                     "The answer '1" + std::string(39, 'x') +
                         "...' is read as 1 piece: the count stops at the first character that "
                         "is not a digit. One piece cannot be twisted: answer 'Number of pieces "
                         "for vrillet?' with a whole number from 2 to 32767."},
        // The twists cannot mend a spacing fault, so they are not asked for;
        // an angle fault waits for them.
        refusal_case{"StepBeyondDoubles", "\n\n\n\n2\n1e307\n", 6,
                     "The twists turn the pieces beyond the largest angle the file can hold: "
                     "answer 'Number of many twists?' with fewer twists."},
        refusal_case{"AnglesBeyondDoubles", "\n\n\n\n1000\n1e306\n", 6,
                     "The twists turn the pieces beyond the largest angle the file can hold: "
                     "answer 'Number of many twists?' with fewer twists."}),
    [](const testing::TestParamInfo<refusal_case>& info) { return info.param.name; });

// --- a whole run --------------------------------------------------------------

// The file of the last run that created one, kept in memory.
std::string file_in_memory;

std::unique_ptr<scene::sink> memory_file(const std::string&, const std::function<void()>&) {
    return std::make_unique<scene::memory_sink>(file_in_memory);
}
std::unique_ptr<scene::sink> no_file(const std::string&, const std::function<void()>&) {
    return nullptr;
}

TEST(Run, WholeRunMessages) {
    std::istringstream input("dir/x.pov\n\n\n\n7\n");
    std::ostringstream console;
    app::line_reader reader(input);
    app::run_record record;
    EXPECT_FALSE(app::run(reader, console, memory_file, record));
    EXPECT_EQ(console.str(), banner + all_prompts +
                                 "\n\nCreating POV data file dir/x.pov...\n"
                                 "\nPOV data file dir/x.pov created.\n");
    EXPECT_EQ(record.deciding_question, 0);
    ASSERT_TRUE(record.job);
    // The job at its first piece, as the file's sequence starts.
    EXPECT_EQ(record.job->pieces, 7);
    EXPECT_EQ(record.job->y_step, 20.0 / 6);
    EXPECT_EQ(record.job->rotation.ry, 0.0);
    EXPECT_EQ(record.job->translation.ty, 0.0);
    // The whole file, from its first line to its last.
    EXPECT_EQ(file_in_memory.find("/* File : dir/x.pov  Union Name : Macaroni */\r\n"), 0u);
    const std::string last_line = "/* End_File : dir/x.pov  End_Union Name : Macaroni */\r\n";
    EXPECT_EQ(file_in_memory.rfind(last_line), file_in_memory.size() - last_line.size());
}

// A file that cannot be opened is decided by its name, the first answer.
TEST(Run, FileThatCannotBeOpened) {
    std::istringstream input("");
    std::ostringstream console;
    app::line_reader reader(input);
    app::run_record record;
    EXPECT_EQ(app::run(reader, console, no_file, record), "Opening file.");
    EXPECT_EQ(console.str(), banner + all_prompts + "\n\nCreating POV data file twist.pov...\n");
    EXPECT_EQ(record.deciding_question, 1);
}

bool file_was_opened = false;

std::unique_ptr<scene::sink> noted_opening(const std::string&, const std::function<void()>&) {
    file_was_opened = true;
    return nullptr;
}

// A refusal comes before the file is opened, and the record names the
// question that decides it.
TEST(Run, RefusalBeforeTheCreationMessage) {
    for (const auto& [answers, prompts, question] :
         {std::tuple{"\n\n\n\n1\n", "Number of many", 5}, {"a*/b.pov\n", "Union", 1}}) {
        std::istringstream input(answers);
        std::ostringstream console;
        app::line_reader reader(input);
        app::run_record record;
        file_was_opened = false;
        EXPECT_TRUE(app::run(reader, console, noted_opening, record));
        EXPECT_FALSE(file_was_opened);
        EXPECT_EQ(console.str(), banner + all_prompts.substr(0, all_prompts.find(prompts)));
        EXPECT_EQ(record.deciding_question, question);
        EXPECT_FALSE(record.job);
    }
}

TEST(ErrorReport, ExactText) {
    std::ostringstream console;
    support::write_error_report(console, "Opening file.");
    EXPECT_EQ(console.str(), "\n\nERROR! \a\nOpening file.\n- Exiting program\n[Press Any Key]\n");
}

}  // namespace
