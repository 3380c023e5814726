// Replays the checked-in reference vectors (results of the x87 hardware) on
// the software extended format. On x86-64 this repeats what the differential
// tests see; on aarch64, where `long double` is a different format and no
// hardware oracle exists, this table is what proves the same bits.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "numeric/numeric.h"
#include "vector_generator.h"
#include "vector_table.h"

namespace {

using numeric::ext80;

// One case of the table. `number` counts from 1 and includes comment and blank lines, so a failure
// message points at the real position in the file. `fields[0]` is the operation, and its operands
// and expected results start at `fields[1]`.
struct table_line {
    int number = 0;
    std::vector<std::string> fields;  // operation first
};

// Binary mode keeps every byte as stored, which the byte-for-byte comparison with the generator's
// output depends on. A file that cannot be opened gives an empty string rather than an error, and
// TableIsCompleteAndWellFormed checks for that.
std::string read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file is read on the first call only; later calls return the same string, so the references
// handed out stay valid.
const std::string& table_text() {
    static const std::string text = read_file(KORVELAN_VECTORS_FILE);
    return text;
}

// The table's lines grouped by operation.
const std::map<std::string, std::vector<table_line>>& table() {
    // Parsed once, on first use, and then shared by all tests, which hold references into it while
    // they loop.
    static const auto lines = [] {
        std::map<std::string, std::vector<table_line>> by_operation;
        std::istringstream in(table_text());
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Skipped only after `number` has been raised, so that the numbering still matches the
            // file.
            if (line.empty() || line[0] == '#') {
                continue;
            }
            table_line entry;
            entry.number = number;
            std::istringstream fields(line);
            std::string field;
            // Extraction splits on whitespace, so a field can hold no blank and cannot be empty.
            // This is why the table escapes spaces inside TEXT and writes the empty answer as a
            // lone "\x": otherwise the columns after it would shift.
            while (fields >> field) {
                entry.fields.push_back(field);
            }
            by_operation[entry.fields[0]].push_back(entry);
        }
        return by_operation;
    }();
    return lines;
}

// An operation missing from the table gives an empty list, and a test looping over it would pass
// without checking a case. The minimum counts in TableIsCompleteAndWellFormed catch that.
const std::vector<table_line>& lines_of(const std::string& operation) {
    static const std::vector<table_line> none;
    const auto it = table().find(operation);
    return it == table().end() ? none : it->second;
}

// With the exponent bits all ones, only the significand 8000000000000000 means infinity, so
// 7fff:8000000000000000 and ffff:8000000000000000 are not NaN. Any other significand counts as
// NaN, including those whose integer bit is clear.
bool is_nan(ext80 x) {
    return (x.sign_exponent & 0x7FFF) == 0x7FFF && x.significand != (std::uint64_t{1} << 63);
}

// NaN results carry no promised payload: any NaN answers an expected NaN.
bool same_result(ext80 expected, ext80 actual) {
    return is_nan(expected) ? is_nan(actual) : expected == actual;
}

// Collects the mismatches of one operation and reports the first ones.
class mismatch_report {
  public:
    void add(const table_line& line, const std::string& got) {
        // Every mismatch is counted, but only the first 20 are described: 25 failures give a count
        // of 25 and 20 entries of text.
        if (++count_ <= 20) {
            text_ += "  line " + std::to_string(line.number) + ":";
            for (const auto& f : line.fields) {
                text_ += " " + f;
            }
            text_ += "\n    got " + got + "\n";
        }
    }
    int count() const { return count_; }
    const std::string& text() const { return text_; }

  private:
    int count_ = 0;
    std::string text_;
};

// A macro rather than a function, so that gtest reports the line of the test that uses it.
#define EXPECT_NO_MISMATCH(report) \
    EXPECT_EQ((report).count(), 0) << (report).text()

TEST(ReferenceVectors, TableIsCompleteAndWellFormed) {
    ASSERT_FALSE(table_text().empty()) << "cannot read " << KORVELAN_VECTORS_FILE;
    const std::map<std::string, std::pair<std::size_t, std::size_t>> expected = {
        // operation -> minimum count of cases, number of fields per line
        {"from_double", {200, 3}}, {"from_int", {150, 3}}, {"add", {500, 4}},
        {"subtract", {500, 4}},    {"multiply", {400, 4}}, {"divide", {400, 4}},
        {"to_double", {400, 3}},   {"decimal", {1000, 5}},
    };
    // The replay tests look up fixed operation names, so lines under a misspelt name would
    // otherwise be ignored silently.
    for (const auto& [operation, lines] : table()) {
        EXPECT_EQ(expected.count(operation), 1u) << "unknown operation " << operation;
    }
    for (const auto& [operation, shape] : expected) {
        const auto& lines = lines_of(operation);
        EXPECT_GE(lines.size(), shape.first) << operation;
        for (const auto& line : lines) {
            EXPECT_EQ(line.fields.size(), shape.second) << "line " << line.number;
        }
    }
}

TEST(ReferenceVectors, FromDouble) {
    mismatch_report report;
    for (const auto& line : lines_of("from_double")) {
        double d;
        ext80 expected;
        // A malformed field ends the test here, before the mismatches collected so far are
        // reported.
        ASSERT_TRUE(vectors::parse_double(line.fields[1], d) &&
                    vectors::parse_ext(line.fields[2], expected))
            << "line " << line.number;
        const ext80 got = numeric::from_double(d);
        if (got != expected) {  // exact, NaN payloads included
            report.add(line, vectors::format_ext(got));
        }
    }
    EXPECT_NO_MISMATCH(report);
}

TEST(ReferenceVectors, FromInt) {
    mismatch_report report;
    for (const auto& line : lines_of("from_int")) {
        std::int32_t i;
        ext80 expected;
        ASSERT_TRUE(vectors::parse_int(line.fields[1], i) &&
                    vectors::parse_ext(line.fields[2], expected))
            << "line " << line.number;
        const ext80 got = numeric::from_int(i);
        if (got != expected) {
            report.add(line, vectors::format_ext(got));
        }
    }
    EXPECT_NO_MISMATCH(report);
}

// add, subtract, multiply, divide: one table each.
void check_binary(const std::string& operation, ext80 (*function)(ext80, ext80)) {
    // ASSERT_TRUE needs a function returning void, and its failure leaves only this function, not
    // the calling test.
    mismatch_report report;
    for (const auto& line : lines_of(operation)) {
        ext80 a;
        ext80 b;
        ext80 expected;
        ASSERT_TRUE(vectors::parse_ext(line.fields[1], a) && vectors::parse_ext(line.fields[2], b) &&
                    vectors::parse_ext(line.fields[3], expected))
            << "line " << line.number;
        const ext80 got = function(a, b);
        if (!same_result(expected, got)) {
            report.add(line, vectors::format_ext(got));
        }
    }
    EXPECT_NO_MISMATCH(report);
}

TEST(ReferenceVectors, Add) { check_binary("add", numeric::add); }
TEST(ReferenceVectors, Subtract) { check_binary("subtract", numeric::subtract); }
TEST(ReferenceVectors, Multiply) { check_binary("multiply", numeric::multiply); }
TEST(ReferenceVectors, Divide) { check_binary("divide", numeric::divide); }

TEST(ReferenceVectors, ToDouble) {
    mismatch_report report;
    for (const auto& line : lines_of("to_double")) {
        ext80 a;
        double expected;
        ASSERT_TRUE(vectors::parse_ext(line.fields[1], a) &&
                    vectors::parse_double(line.fields[2], expected))
            << "line " << line.number;
        const double got = numeric::to_double(a);
        // Only a NaN differs from itself, so any NaN answers an expected NaN. Everything else is
        // compared by bits, because == would accept 0.0 (0000000000000000) for -0.0
        // (8000000000000000).
        const bool same = expected != expected
                              ? got != got
                              : vectors::double_bits(got) == vectors::double_bits(expected);
        if (!same) {
            report.add(line, vectors::format_double(got));
        }
    }
    EXPECT_NO_MISMATCH(report);
}

TEST(ReferenceVectors, DecimalAnswers) {
    mismatch_report report;
    for (const auto& line : lines_of("decimal")) {
        std::string text;
        ext80 expected_extended;
        double expected_value;
        ASSERT_TRUE(vectors::unescape_text(line.fields[1], text) &&
                    vectors::parse_ext(line.fields[2], expected_extended) &&
                    vectors::parse_double(line.fields[3], expected_value))
            << "line " << line.number;
        const bool expected_ok = line.fields[4] == "ok";
        const numeric::decimal_result got = numeric::parse_decimal(text);
        const bool got_ok = got.status == numeric::conversion_status::ok;
        // The extended result must match exactly whatever the status. The double is compared only
        // for "ok" lines, since the table holds just a placeholder 0 for out_of_range.
        const bool same =
            got_ok == expected_ok && got.extended == expected_extended &&
            (!expected_ok || vectors::double_bits(got.value) == vectors::double_bits(expected_value));
        if (!same) {
            report.add(line, vectors::format_ext(got.extended) + " " +
                                 vectors::format_double(got.value) +
                                 (got_ok ? " ok" : " out_of_range"));
        }
    }
    EXPECT_NO_MISMATCH(report);
}

// The checked-in table is exactly what the hardware gives today: nobody
// edited it by hand, and the generator still describes it.
TEST(ReferenceVectors, TableIsWhatTheHardwareComputes) {
#ifdef KORVELAN_HARDWARE_EXTENDED
    // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both whole tables.
    EXPECT_TRUE(vectors::generate_vector_table() == table_text())
        << "tests/vectors/ext80_vectors.txt differs from the generator's output; regenerate it "
           "with generate_vectors";
#else
    GTEST_SKIP() << "no x87 extended long double on this platform: the checked-in table "
                    "is the reference here";
#endif
}

}  // namespace
