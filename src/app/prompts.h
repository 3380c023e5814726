// The six questions of the dialogue: the prompt each shows and the way
// messages name it. Inside the app module only.
#pragma once

namespace app {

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

}  // namespace app
