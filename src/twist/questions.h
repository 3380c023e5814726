// The six questions of a run, in the order they are asked: what each asks,
// the default that an empty answer (or a number of 0) takes, what kind of
// answer it is, and the answer's short name. Written once, here: the
// console's prompts and messages, apply_defaults, and the page (through its
// module, web/korvelan_web.cpp) are all made from this table.
#pragma once

#include <cstddef>

namespace twist {

// What an answer is, and so how the run reads it.
enum class answer_kind {
    file_name,  // the name of the file to write, copied as typed
    pov_name,   // a name the file declares for POV-Ray, copied as typed
    decimal,    // a decimal number, read by numeric::parse_decimal
    count,      // a 16-bit count, read by numeric::parse_int16
};

struct question {
    // What it asks: "Length of vrillet?"
    const char* text;
    // The default as the prompt shows it: "20.0". A name's default is this
    // text; a number's is this text read as its answer would be
    // (apply_defaults), so the prompt and the run agree.
    const char* shown_default;
    answer_kind kind;
    // The answer's short name, as the page's address and its results name
    // it: "length". Addresses that people keep hold these names.
    const char* key;
};

inline constexpr question file_question = {"Vrillet filename?", "twist.pov", answer_kind::file_name,
                                           "file"};
inline constexpr question union_question = {"Union name?", "Macaroni", answer_kind::pov_name,
                                            "union"};
inline constexpr question quadric_question = {"Quadric name?", "Part", answer_kind::pov_name,
                                              "piece"};
inline constexpr question length_question = {"Length of vrillet?", "20.0", answer_kind::decimal,
                                             "length"};
inline constexpr question pieces_question = {"Number of pieces for vrillet?", "50",
                                             answer_kind::count, "pieces"};
inline constexpr question twists_question = {"Number of many twists?", "1.0", answer_kind::decimal,
                                             "twists"};

// The questions in the order the run asks them.
inline constexpr const question* questions[] = {&file_question,    &union_question,
                                                &quadric_question, &length_question,
                                                &pieces_question,  &twists_question};

inline constexpr std::size_t question_count = sizeof(questions) / sizeof(questions[0]);

}  // namespace twist
