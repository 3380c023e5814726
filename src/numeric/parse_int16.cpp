// The 16-bit integer conversion of the pieces answer: the digits reduced
// modulo 2^16 as they are read, and what the reduction changed.
#include <algorithm>
#include <cstdint>

#include "numeric/numeric.h"

namespace numeric {

int16_result parse_int16(std::string_view text) {
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) {
        ++i;
    }
    int16_result result;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }
    // Arithmetic modulo 2^16 in unsigned integers, so any length is safe;
    // `typed` is the digits' value, held at 100000 once beyond the range.
    std::uint32_t value = 0;
    std::uint32_t typed = 0;
    for (; i < text.size() && is_digit(text[i]); ++i) {
        const auto digit = static_cast<std::uint32_t>(text[i] - '0');
        value = (value * 10 + digit) & 0xFFFFu;
        typed = std::min<std::uint32_t>(typed * 10 + digit, 100000);
    }
    if (result.negative) {
        value = (0x10000u - value) & 0xFFFFu;
    }
    result.value = value >= 0x8000u ? static_cast<std::int32_t>(value) - 0x10000
                                    : static_cast<std::int32_t>(value);
    result.wrapped = typed > (result.negative ? 32768u : 32767u);
    while (i < text.size() && is_blank(text[i])) {
        ++i;
    }
    result.stopped_early = i < text.size();
    return result;
}

}  // namespace numeric
