// The dialogue: the banner, the six questions in their order, the answers
// stored with their defaults, and the refusal of an answer right after it
// is given.
#include <cstdint>
#include <string_view>

#include "app/app.h"
#include "app/prompts.h"
#include "app/refusals.h"
#include "numeric/numeric.h"

namespace app {
namespace {

constexpr const char* reading_failed = "Reading answer.";

// Console output is shown at the end of each output call, so a prompt is on
// the screen before its answer is read.
void say(std::ostream& console, std::string_view text) {
    console << text;
    console.flush();
}

// One dialogue: where the answers come from and the prompts go, the job the
// answers fill, and what is learnt about them.
struct dialogue {
    line_reader& answers;
    std::ostream& console;
    twist::twist_job& job;
    answers_read& read;

    // Shows the prompt and reads the answer, stored as typed; the refusal of
    // a line that is too long, or the report of a failed read.
    failure ask(const twist::question& asked, std::string& answer) {
        ++read.questions_asked;
        say(console, prompt_of(asked));
        if (!answers.read_answer(answer)) {
            return too_long(asked);
        }
        if (answers.failed()) {
            return std::string(reading_failed);
        }
        return std::nullopt;
    }

    // Asks for a number within the range of doubles, stored in `stored` (a
    // number of the job) with its default; `smaller` says what to give
    // instead of one beyond the range.
    failure ask_number(const twist::question& asked, const char* smaller, double& stored,
                       std::optional<number_read>& reading) {
        std::string answer;
        if (failure refusal = ask(asked, answer)) {
            return refusal;
        }
        const numeric::decimal_result number = numeric::parse_decimal(answer);
        if (number.status == numeric::conversion_status::out_of_range) {
            return too_large(asked, smaller);
        }
        stored = number.value;
        twist::apply_defaults(job);
        reading = number_read{stored, number.value == 0.0};
        return std::nullopt;
    }
};

// The file's first and last comments hold its name, and POV-Ray comments
// nest: a name with "*/" ends the comment early, one with "/*" opens a
// comment that the file never closes.
bool breaks_comments(std::string_view file_name) {
    return file_name.find("/*") != std::string_view::npos ||
           file_name.find("*/") != std::string_view::npos;
}

}  // namespace

void show_banner(std::ostream& console) {
    const std::string underscores(67, '_');
    say(console, "\n\n\n\n" + underscores + "\n\n" +
                     "[ KORVELAN V1.0 ]\n"
                     "This program creates a POVRAY raytracer data file of a twisted object.\n"
                     "See KORVELAN.doc for more details.\n" +
                     underscores + "\n");
}

failure ask_parameters(line_reader& answers, std::ostream& console, twist::twist_job& job,
                       answers_read& read) {
    read = answers_read{};
    dialogue asking{answers, console, job, read};
    if (failure refusal = asking.ask(twist::file_question, job.file_name)) {
        return refusal;
    }
    if (breaks_comments(job.file_name)) {
        return name_breaks_comments();
    }
    if (failure refusal = asking.ask(twist::union_question, job.union_name)) {
        return refusal;
    }
    if (failure refusal = asking.ask(twist::quadric_question, job.quadric_name)) {
        return refusal;
    }
    if (failure refusal = asking.ask_number(twist::length_question, "a smaller length", job.length,
                                            read.length)) {
        return refusal;
    }

    std::string count_answer;
    if (failure refusal = asking.ask(twist::pieces_question, count_answer)) {
        return refusal;
    }
    const numeric::int16_result count = numeric::parse_int16(count_answer);
    job.pieces = count.value;
    twist::apply_defaults(job);
    read.pieces = count_read{job.pieces, count.value == 0, count.stopped_early, count.wrapped};
    // The length and the count alone decide whether the pieces can be set
    // apart, so those refusals come before the twist question.
    twist::derive_spacing(job);
    const std::string misreading = count_misreading(count_answer, count, job.pieces);
    if (failure refusal = refusal_for(twist::find_spacing_fault(job), misreading)) {
        return refusal;
    }

    if (failure refusal =
            asking.ask_number(twist::twists_question, "fewer twists", job.twists, read.twists)) {
        return refusal;
    }
    twist::derive_turn(job);
    return refusal_for(twist::find_job_fault(job), misreading);
}

}  // namespace app
