// The text form of the reference vector table (ext80_vectors.txt), shared by
// its generator and by the test that replays it. One case per line:
//   from_double DOUBLE EXT          from_int INT32 EXT
//   add|subtract|multiply|divide EXT EXT EXT
//   to_double EXT DOUBLE
//   decimal TEXT EXT DOUBLE ok|out_of_range  (DOUBLE is the stored value,
//                                             0 when out_of_range)
// EXT is "SSSS:MMMMMMMMMMMMMMMM" (sign and biased exponent, then the
// significand with its explicit integer bit), DOUBLE the 16 hex digits of the
// IEEE bits, INT32 8 hex digits of two's complement. TEXT is the answer with
// every byte outside '!'..'~' and every backslash written as \xNN.
// Lines starting with '#' are comments.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "numeric/numeric.h"

namespace vectors {

inline std::string format_ext(numeric::ext80 x) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", static_cast<unsigned>(x.sign_exponent),
                  static_cast<unsigned long long>(x.significand));
    return text;
}

inline std::uint64_t double_bits(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

inline double bits_double(std::uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline std::string format_double(double d) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx",
                  static_cast<unsigned long long>(double_bits(d)));
    return text;
}

inline std::string format_int(std::int32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(static_cast<std::uint32_t>(v)));
    return text;
}

inline std::string escape_text(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c > ' ' && c <= '~' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out.empty() ? "\\x" : out;  // "\x" alone stands for the empty answer
}

// Parsers return false on malformed fields.
inline bool parse_hex(std::string_view field, std::size_t digits, std::uint64_t& value) {
    if (field.size() != digits) {
        return false;
    }
    value = 0;
    for (char c : field) {
        int v;
        if (c >= '0' && c <= '9') {
            v = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            v = c - 'a' + 10;
        } else {
            return false;
        }
        value = value * 16 + static_cast<std::uint64_t>(v);
    }
    return true;
}

inline bool parse_ext(std::string_view field, numeric::ext80& x) {
    std::uint64_t high;
    std::uint64_t low;
    if (field.size() != 21 || field[4] != ':' || !parse_hex(field.substr(0, 4), 4, high) ||
        !parse_hex(field.substr(5), 16, low)) {
        return false;
    }
    x.sign_exponent = static_cast<std::uint16_t>(high);
    x.significand = low;
    return true;
}

inline bool parse_double(std::string_view field, double& d) {
    std::uint64_t bits;
    if (!parse_hex(field, 16, bits)) {
        return false;
    }
    d = bits_double(bits);
    return true;
}

inline bool parse_int(std::string_view field, std::int32_t& v) {
    std::uint64_t bits;
    if (!parse_hex(field, 8, bits)) {
        return false;
    }
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    return true;
}

inline bool unescape_text(std::string_view field, std::string& text) {
    text.clear();
    if (field == "\\x") {
        return true;
    }
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            text += field[i];
            continue;
        }
        std::uint64_t byte;
        if (i + 4 > field.size() || field[i + 1] != 'x' ||
            !parse_hex(field.substr(i + 2, 2), 2, byte)) {
            return false;
        }
        text += static_cast<char>(byte);
        i += 3;
    }
    return true;
}

}  // namespace vectors
