// The refusal texts and the quoting of an answer in them.
#include "app/refusals.h"

namespace app {
namespace {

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

}  // namespace

std::string too_long(const twist::question& asked) {
    return "The answer to " + quoted(asked) + " is longer than " +
           std::to_string(max_answer_length) + " characters: give a shorter one.";
}

std::string too_large(const twist::question& asked, const char* smaller) {
    return "The answer to " + quoted(asked) +
           " is too large in size (about 1.8e308 or more): give " + smaller + ".";
}

std::string name_breaks_comments() {
    return std::string(
               "The file name holds '/*' or '*/', which would break the comments of the file: "
               "answer ") +
           quoted(twist::file_question) + " with a name without them.";
}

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

failure refusal_for(twist::job_fault fault, const std::string& misreading) {
    const std::string whole_number = " with a whole number from 2 to 32767.";
    switch (fault) {
        case twist::job_fault::none:
            return std::nullopt;
        case twist::job_fault::single_piece:
            return misreading + "One piece cannot be twisted: answer " +
                   quoted(twist::pieces_question) +
                   (misreading.empty() ? " with 2 or more." : whole_number);
        case twist::job_fault::endless_sequence:
            return misreading +
                   "A negative number of pieces with a positive length never ends: answer " +
                   quoted(twist::pieces_question) +
                   (misreading.empty() ? " with a positive number." : whole_number);
        case twist::job_fault::length_too_small:
            return std::string("The length is too small to set that many pieces apart: answer ") +
                   quoted(twist::length_question) + " with a larger length, or give fewer pieces.";
        case twist::job_fault::angle_out_of_range:
            return std::string(
                       "The twists turn the pieces beyond the largest angle the file "
                       "can hold: answer ") +
                   quoted(twist::twists_question) + " with fewer twists.";
    }
    return std::string("The answers give no scene file that could be written.");
}

}  // namespace app
