// How the dialogue shows a question (twist/questions.h): the prompt, with
// its default in brackets, and the way messages name it. Inside the app
// module only.
#pragma once

#include <string>

#include "twist/questions.h"

namespace app {

// The prompt, printed without a line end: "Length of vrillet? [20.0]: "
inline std::string prompt_of(const twist::question& asked) {
    return std::string(asked.text) + " [" + asked.shown_default + "]: ";
}

// The question as a message names it: "'Length of vrillet?'"
inline std::string quoted(const twist::question& asked) {
    return std::string("'") + asked.text + "'";
}

}  // namespace app
