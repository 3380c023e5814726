/*
 * Runs one operation through the numeric module and supplies the comparison and printing that a
 * differential check needs around it. The operation's kind decides which operand fields are read
 * and which outcome fields carry meaning, and the switches must agree on that: module_outcome
 * fills the fields, same_outcome compares them and describe prints them. decimal_outcome gives a
 * reference's parse result the same form. No state is kept between calls.
 */
#include "differential.h"

#include <cmath>
#include <cstdio>

#include "test_support.h"

namespace numeric_test {

namespace {

const char* kind_name(op_kind kind) {
    switch (kind) {
        case op_kind::from_double:
            return "from_double";
        case op_kind::from_int:
            return "from_int";
        case op_kind::add:
            return "add";
        case op_kind::subtract:
            return "subtract";
        case op_kind::multiply:
            return "multiply";
        case op_kind::divide:
            return "divide";
        case op_kind::to_double:
            return "to_double";
        case op_kind::parse_decimal:
            return "parse_decimal";
        case op_kind::add_doubles:
            return "add_doubles";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new kind is not handled.
    return "?";
}

// Escapes control bytes so that a text with a line break still prints as a one-line record: a
// newline becomes \x0A.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    // The unsigned type matters for %02X: byte 0xE9 as a negative char would widen to FFFFFFE9
    // instead of printing as E9.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            out += escaped;
        }
    }
    return out + "\"";
}

}  // namespace

// Fields that the kind does not produce keep their defaults, so they must not be compared or
// printed.
outcome module_outcome(const operation& op) {
    outcome out;
    switch (op.kind) {
        case op_kind::from_double:
            out.extended = numeric::from_double(op.real);
            break;
        case op_kind::from_int:
            out.extended = numeric::from_int(op.integer);
            break;
        case op_kind::add:
            out.extended = numeric::add(op.a, op.b);
            break;
        case op_kind::subtract:
            out.extended = numeric::subtract(op.a, op.b);
            break;
        case op_kind::multiply:
            out.extended = numeric::multiply(op.a, op.b);
            break;
        case op_kind::divide:
            out.extended = numeric::divide(op.a, op.b);
            break;
        case op_kind::to_double:
            out.real = numeric::to_double(op.a);
            break;
        case op_kind::parse_decimal: {
            numeric::decimal_result result = numeric::parse_decimal(op.text);
            out.extended = result.extended;
            out.real = result.value;
            out.status = result.status;
            break;
        }
        case op_kind::add_doubles:
            out.real = numeric::add_doubles(op.real, op.addend);
            break;
    }
    return out;
}

outcome decimal_outcome(numeric::ext80 extended, double rounded) {
    outcome out;
    out.extended = extended;
    // A text such as 1e400 is finite in the extended format but infinite as a double: it is out of
    // range, yet its extended value still counts.
    if (std::isinf(rounded)) {
        out.status = numeric::conversion_status::out_of_range;
        out.real = rounded;
    } else {
        out.real = rounded == 0 ? 0.0 : rounded;  // a negative zero or an underflow is +0.0
    }
    return out;
}

bool same_outcome(const operation& op, const outcome& expected, const outcome& actual) {
    switch (op.kind) {
        case op_kind::to_double:
        case op_kind::add_doubles:
            return same_result(expected.real, actual.real);
        case op_kind::parse_decimal:
            // Once the statuses are equal, testing the expected one covers both sides; the
            // extended values must match even when the double is out of range.
            return expected.status == actual.status &&
                   same_result(expected.extended, actual.extended) &&
                   (expected.status == numeric::conversion_status::out_of_range ||
                    same_result(expected.real, actual.real));
        default:
            return same_result(expected.extended, actual.extended);
    }
}

std::string describe(const operation& op) {
    std::string text = kind_name(op.kind);
    switch (op.kind) {
        case op_kind::from_double:
            return text + " " + hex(op.real);
        case op_kind::from_int:
            return text + " " + std::to_string(op.integer);
        case op_kind::to_double:
            return text + " " + hex(op.a);
        case op_kind::add_doubles:
            return text + " " + hex(op.real) + " " + hex(op.addend);
        case op_kind::parse_decimal:
            return text + " " + quoted(op.text) + " (reads " + reference_decimal_text(op.text) +
                   ")";
        // Only the four binary arithmetic kinds get here, so both extended operands are set.
        default:
            return text + " " + hex(op.a) + " " + hex(op.b);
    }
}

std::string describe(const operation& op, const outcome& result) {
    std::string text = describe(op) + " -> ";
    switch (op.kind) {
        case op_kind::to_double:
        case op_kind::add_doubles:
            return text + hex(result.real);
        case op_kind::parse_decimal:
            // Prints the status in place of the double, which same_outcome ignores in this case.
            if (result.status == numeric::conversion_status::out_of_range) {
                return text + "out_of_range " + hex(result.extended);
            }
            return text + hex(result.real) + " " + hex(result.extended);
        default:
            return text + hex(result.extended);
    }
}

}  // namespace numeric_test
