// The texts of the dialogue's refusals: each says which answer is refused,
// why, and what to answer instead. A count answer is quoted on one line and
// short. Inside the app module only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/prompts.h"
#include "numeric/numeric.h"
#include "twist/twist.h"

namespace app {

// "The answer to 'Union name?' is longer than 4095 characters: give a shorter one."
std::string too_long(const twist::question& asked);

// A number beyond the range of doubles; `smaller` says what to give instead.
//   (twist::length_question, "a smaller length") -> "The answer to 'Length of
//   vrillet?' is too large in size (about 1.8e308 or more): give a smaller length."
std::string too_large(const twist::question& asked, const char* smaller);

// The refusal of a file name that holds "/*" or "*/".
std::string name_breaks_comments();

// Why the count the job holds (`read`) differs from the number typed in
// `answer`, as parse_int16 reported in `count`: it stops at the first
// character that is not a digit, and it wraps around past the 16-bit range.
// Empty when the answer is exactly the number read (blanks, a + and leading
// zeros aside). The answer is quoted without surrounding blanks, a control
// character shown as '?', a long answer cut to its first 40 bytes and "...",
// never within a UTF-8 character.
//   "1e2" -> 1: "The answer '1e2' is read as 1 piece: the count stops at ..."
//   "99999" -> -31073: "... the count is a 16-bit number, so 32768 and more wrap around. "
std::string count_misreading(std::string_view answer, const numeric::int16_result& count,
                             std::int32_t read);

// The refusal of a job fault; none for job_fault::none. `misreading` is
// count_misreading of the count answer; a count refusal then asks for the
// whole number the user meant to give.
failure refusal_for(twist::job_fault fault, const std::string& misreading);

}  // namespace app
