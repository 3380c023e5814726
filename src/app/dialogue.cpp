// The banner, the questions and the reading of their answers.
#include <cstdint>
#include <string_view>

#include "app/app.h"
#include "numeric/numeric.h"

namespace app {
namespace {

constexpr int ctrl_z = 26;

constexpr const char* reading_failed = "Reading answer.";

struct question {
    const char* prompt;
    const char* quoted;  // how messages name the question
};

constexpr question file_question = {"Vrillet filename? [twist.pov]: ", "'Vrillet filename?'"};
constexpr question union_question = {"Union name? [Macaroni]: ", "'Union name?'"};
constexpr question quadric_question = {"Quadric name? [Part]: ", "'Quadric name?'"};
constexpr question length_question = {"Length of vrillet? [20.0]: ", "'Length of vrillet?'"};
constexpr question pieces_question = {"Number of pieces for vrillet? [50]: ",
                                      "'Number of pieces for vrillet?'"};
constexpr question twists_question = {"Number of many twists? [1.0]: ", "'Number of many twists?'"};

// Console output is shown at the end of each output call, so a prompt is on
// the screen before its answer is read.
void say(std::ostream& console, std::string_view text) {
    console << text;
    console.flush();
}

std::string too_long(const question& asked) {
    return std::string("The answer to ") + asked.quoted + " is longer than " +
           std::to_string(max_answer_length) + " characters: give a shorter one.";
}

// Shows the prompt and reads the answer, stored as typed; the refusal of a
// line that is too long, or the report of a failed read.
failure ask(line_reader& answers, std::ostream& console, const question& asked,
            std::string& answer, answers_read& read) {
    ++read.questions_asked;
    say(console, asked.prompt);
    if (!answers.read_answer(answer)) {
        return too_long(asked);
    }
    if (answers.failed()) {
        return std::string(reading_failed);
    }
    return std::nullopt;
}

// Asks for a number of the extended format's range of doubles, stored in
// `typed` as the answer gives it (0 for no number).
failure ask_decimal(line_reader& answers, std::ostream& console, const question& asked,
                    const char* smaller, double& typed, answers_read& read) {
    std::string answer;
    if (failure refusal = ask(answers, console, asked, answer, read)) {
        return refusal;
    }
    const numeric::decimal_result number = numeric::parse_decimal(answer);
    if (number.status == numeric::conversion_status::out_of_range) {
        return std::string("The answer to ") + asked.quoted +
               " is too large in size (about 1.8e308 or more): give " + smaller + ".";
    }
    typed = number.value;
    return std::nullopt;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// Where a UTF-8 character that starts before `cut` and goes on past it
// starts; `cut` itself when no such character is cut there (also for text
// in a one-byte code page, where bytes from 0x80 up are characters of their
// own).
//   "1\xc3\xa9", 2 -> 1   "1\xc3\xa9", 3 -> 3   "1\x82\x82", 2 -> 2
std::size_t character_start(std::string_view text, std::size_t cut) {
    const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    if (cut >= text.size() || (byte(cut) & 0xc0) != 0x80) {
        return cut;
    }
    // A lead byte 110xxxxx, 1110xxxx or 11110xxx with continuation bytes after it.
    for (std::size_t back = 1; back <= 3 && back <= cut; ++back) {
        const unsigned char lead = byte(cut - back);
        if ((lead & 0xc0) == 0xc0) {
            const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
            return length > back ? cut - back : cut;
        }
        if ((lead & 0xc0) != 0x80) {
            return cut;
        }
    }
    return cut;
}

// The count answer as a message quotes it: without surrounding blanks, a
// control character shown as '?', a long answer cut to its start, never
// within a UTF-8 character.
std::string quoted_answer(std::string_view answer) {
    while (!answer.empty() && is_blank(answer.front())) {
        answer.remove_prefix(1);
    }
    while (!answer.empty() && is_blank(answer.back())) {
        answer.remove_suffix(1);
    }
    constexpr std::size_t longest_shown = 40;
    std::string shown;
    for (const char c : answer.substr(0, character_start(answer, longest_shown))) {
        const auto code = static_cast<unsigned char>(c);
        shown.push_back(code < 0x20 || code == 0x7f ? '?' : c);
    }
    if (answer.size() > longest_shown) {
        shown += "...";
    }
    return "'" + shown + "'";
}

// Why the count the job holds (`read`) differs from the number typed in
// `answer`, as parse_int16 reported in `count`: it stops at the first
// character that is not a digit, and it wraps around past the 16-bit range.
// Empty when the answer is exactly the number read (blanks, a + and leading
// zeros aside).
//   "1e2" -> 1: "The answer '1e2' is read as 1 piece: the count stops at ..."
//   "99999" -> -31073: "... the count is a 16-bit number, so 32768 and more wrap around. "
std::string count_misreading(std::string_view answer, const numeric::int16_result& count,
                             std::int32_t read) {
    if (!count.stopped_early && !count.wrapped) {
        return "";
    }
    const std::string range = std::string("is a 16-bit number, so ") +
                              (count.negative ? "-32769 and less" : "32768 and more") +
                              " wrap around";
    std::string why = "the count ";
    if (count.stopped_early) {
        why += "stops at the first character that is not a digit";
        why += count.wrapped ? ", and it " + range : "";
    } else {
        why += range;
    }
    return "The answer " + quoted_answer(answer) + " is read as " + std::to_string(read) +
           (read == 1 || read == -1 ? " piece: " : " pieces: ") + why + ". ";
}

// `misreading` is count_misreading of the count answer; a count refusal then
// asks for the whole number the user meant to give.
failure refusal_for(twist::job_fault fault, const std::string& misreading) {
    const std::string whole_number = " with a whole number from 2 to 32767.";
    switch (fault) {
        case twist::job_fault::none:
            return std::nullopt;
        case twist::job_fault::single_piece:
            return misreading + "One piece cannot be twisted: answer " + pieces_question.quoted +
                   (misreading.empty() ? " with 2 or more." : whole_number);
        case twist::job_fault::endless_sequence:
            return misreading +
                   "A negative number of pieces with a positive length never ends: answer " +
                   pieces_question.quoted +
                   (misreading.empty() ? " with a positive number." : whole_number);
        case twist::job_fault::length_too_small:
            return std::string("The length is too small to set that many pieces apart: answer ") +
                   length_question.quoted + " with a larger length, or give fewer pieces.";
        case twist::job_fault::angle_out_of_range:
            return std::string(
                       "The twists turn the pieces beyond the largest angle the file "
                       "can hold: answer ") +
                   twists_question.quoted + " with fewer twists.";
    }
    return std::string("The answers give no scene file that could be written.");
}

}  // namespace

bool line_reader::read_answer(std::string& answer) {
    answer.clear();
    std::size_t line_length = 0;   // bytes of the line so far, a NUL and what follows included
    bool text_ended = false;       // a NUL was read
    bool carriage_return = false;  // a CR is held back until the next byte shows whether LF follows
    auto keep = [&](char byte) {
        ++line_length;
        if (byte == '\0') {
            text_ended = true;
        } else if (!text_ended) {
            answer.push_back(byte);
        }
        return line_length <= max_answer_length;
    };
    while (!ended_) {
        const std::istream::int_type next = input_.get();
        if (next == std::istream::traits_type::eof() || next == ctrl_z) {
            // A stream in its bad state could not be read: that is no end of the input.
            failed_ = input_.bad();
            ended_ = true;
            break;
        }
        const char byte = std::istream::traits_type::to_char_type(next);
        if (byte == '\n') {
            return true;
        }
        if (carriage_return && !keep('\r')) {
            return false;
        }
        carriage_return = byte == '\r';
        if (!carriage_return && !keep(byte)) {
            return false;
        }
    }
    return !carriage_return || keep('\r');
}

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
    failure refusal = ask(answers, console, file_question, job.file_name, read);
    if (!refusal) {
        refusal = ask(answers, console, union_question, job.union_name, read);
    }
    if (!refusal) {
        refusal = ask(answers, console, quadric_question, job.quadric_name, read);
    }
    double length = 0.0;
    if (!refusal) {
        refusal = ask_decimal(answers, console, length_question, "a smaller length", length, read);
    }
    if (refusal) {
        return refusal;
    }
    job.length = length;
    twist::apply_defaults(job);
    read.length = number_read{job.length, length == 0.0};

    std::string count_answer;
    if (failure refusal = ask(answers, console, pieces_question, count_answer, read)) {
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

    double twists = 0.0;
    if (failure refusal =
            ask_decimal(answers, console, twists_question, "fewer twists", twists, read)) {
        return refusal;
    }
    job.twists = twists;
    twist::apply_defaults(job);
    read.twists = number_read{job.twists, twists == 0.0};
    twist::derive_turn(job);
    return refusal_for(twist::find_job_fault(job), misreading);
}

}  // namespace app
