// The program flow: the banner, the six questions and the run from the
// answers to the written scene file. The whole run takes its answers from a
// line_reader and writes its console text to a stream, so it can be driven
// in-process from bytes; main adds only the error report's key wait and exit.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "scene/scene.h"
#include "twist/twist.h"

namespace app {

// The longest answer line taken, in bytes, without its line end.
constexpr std::size_t max_answer_length = 4095;

// The message of the error report when a run cannot go on; nothing after a
// complete run.
using failure = std::optional<std::string>;

// Reads the answers, one line each, as the console delivers them:
// - a line ends at LF, which is not part of the answer; a CR right before
//   the LF is dropped, a CR anywhere else stays;
// - a last line without LF is an answer;
// - byte 26 (Ctrl-Z) ends the input for the rest of the run: text before it
//   on its line is the last answer;
// - a NUL byte ends the answer's text; the rest of its line is read and dropped.
// Once the input has ended, every further answer is empty. A read that fails
// (the stream's bad state) is not an end of the input: failed() tells it.
//   "a\r\n" -> "a"   "a\rb\n" -> "a\rb"   "ab\0cd\n" -> "ab"   "ab\x1a" -> "ab", then ended
class line_reader {
  public:
    explicit line_reader(std::istream& input) : input_(input) {}

    // Reads the next answer into `answer`. Returns false when the line is
    // longer than max_answer_length; the rest of that line is left unread.
    // After a failed read, `answer` holds what was read before it and
    // failed() is true.
    bool read_answer(std::string& answer);

    // True once the end of the input or a Ctrl-Z has been read, or a read
    // failed: nothing more is read.
    bool ended() const { return ended_; }

    // True once a read failed.
    bool failed() const { return failed_; }

  private:
    std::istream& input_;
    bool ended_ = false;
    bool failed_ = false;
};

// How a number answer was read: the value the run goes on with, after the
// default, and whether that is the default (the answer gave no number, or 0).
//   length "12 units" -> 12   "abc" -> 20, defaulted   "-0" -> 20, defaulted
struct number_read {
    double value = 0.0;
    bool defaulted = false;
};

// How the count answer was read, with what numeric::parse_int16 reported.
//   "5.5" -> 5, stopped early   "65538" -> 2, wrapped   "x" -> 50, defaulted, stopped early
struct count_read {
    std::int32_t value = 0;
    bool defaulted = false;
    bool stopped_early = false;  // text after the digits was not read
    bool wrapped = false;        // the number typed lies outside -32768..32767
};

// What the dialogue learnt on its way, for a caller that shows it beside
// the answers: how many questions it asked, and how each number answer was
// read. A reading is empty until its answer was taken (not refused).
struct answers_read {
    int questions_asked = 0;  // prompts shown, 0 to 6
    std::optional<number_read> length;
    std::optional<count_read> pieces;
    std::optional<number_read> twists;
};

// Prints the banner: four line ends, a line of 67 underscores, an empty
// line, the title and two lines about the program, and the underscores again.
void show_banner(std::ostream& console);

// Asks the six questions, each prompt shown before its answer is read, and
// stores the answers in `job`, with the defaults applied and the steps
// derived; `read` tells how far it got and how the numbers were read.
// Returns "Reading answer." when a read fails (an ended input is no
// failure), or the refusal when an answer is too long, the file name holds
// "/*" or "*/" (it would end or open a comment of the file), a number is
// beyond the double range, or the job has no file that could be written
// (twist::find_job_fault); it is returned right after the answer that
// decides it (read.questions_asked), and always before any file exists.
failure ask_parameters(line_reader& answers, std::ostream& console, twist::twist_job& job,
                       answers_read& read);

// Opens the scene file of a given name for writing and returns the sink its
// bytes go to; nullptr when it cannot. It takes any memory it needs before
// it opens or empties a file. When another program is writing the file, it
// calls `waiting` once before it waits for it to let go, and the run then
// says on the console that it waits (scene::create_file); a creator that
// never waits (a sink in memory) ignores it.
using file_creator = std::unique_ptr<scene::sink> (*)(const std::string& file_name,
                                                      const std::function<void()>& waiting);

// One whole run: banner, questions, "Creating POV data file ..." message,
// the file with header, pieces and trailer, "POV data file ... created."
// message; "Waiting for another program to finish writing ...\n" after the
// first of them when the file is not free at once. `create` opens the file;
// the program creates it by name, a test
// or a WebAssembly page may hand any sink, a scene::memory_sink included. A
// name that reaches standard input, output or error
// (platform::is_console_file) is refused with "File is the console." before
// `create` is called, so neither the console text nor the answers are
// emptied. The memory the file needs is taken before it is opened:
// std::bad_alloc leaves no file created or emptied. Returns the
// message for the error report on failure; a file already begun is closed
// with what was written so far, an exact beginning of its text.
failure run(line_reader& answers, std::ostream& console, file_creator create = scene::create_file);

// What a run reports besides its failure, for a caller that shows more than
// the console does (the page).
struct run_record {
    // The question (1 to 6) whose answer decides the failure: the one just
    // answered for a refusal or a failed read, the file name's (1) for a file
    // that cannot be created or written; 0 after a complete run.
    int deciding_question = 0;
    answers_read read;
    // The job once the six answers gave one that can be written (empty after
    // a refusal): defaults applied, steps derived, the pose at the first
    // piece. Stepping it with twist::piece_wanted and twist::next_piece, as
    // the run does, gives the poses of the file's pieces.
    std::optional<twist::twist_job> job;
};

// The same run, reporting into `record`.
failure run(line_reader& answers, std::ostream& console, file_creator create, run_record& record);

}  // namespace app
