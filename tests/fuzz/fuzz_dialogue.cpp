// Fuzz target: one whole run of the program, from arbitrary bytes on standard
// input to the written scene file, in memory (app::run with a file creator
// that hands memory sinks). The first byte chooses the disk:
//   0, 1  the file is created in memory, without limit
//   2     the file cannot be created
//   3     the file is created in memory with room for only 1 to 4033 bytes
//         (chosen by the first byte's upper bits): a full disk
// The rest is standard input. Invariants, checked after every run:
// - the run ends (libFuzzer's timeout catches a hang);
// - a complete run (exit status 0) created exactly one file, named by the
//   first answer or the default, and that file is complete: header, one block
//   per piece, trailer, nothing else; its piece count follows the sequence:
//   `pieces` or `pieces` - 1 for a positive length (of at least the smallest
//   normal double), none for a negative length; the console ends with the
//   success message;
// - a failed run (error report, exit status 1) either refused an answer
//   before any file existed, or reports "Opening file." (nothing created) or
//   "Writing string to file." (a full disk, the file holds a true prefix of the
//   complete file);
// - an answer line that is too long, a number beyond the double range, or a
//   file name holding "/*" or "*/" is refused; so are one piece, and negative
//   pieces with a positive length.
// A broken invariant prints the input and the reason, then aborts.
#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "../vectors/vector_table.h"
#include "app/app.h"
#include "numeric/numeric.h"
#include "scene/scene.h"

namespace {

enum class disk_kind { unlimited, cannot_create, limited };

// The disk of one run: the file is a sink over a memory buffer. On a limited
// disk a write stores what still fits and fails when that is not all of
// it, as a write to a full disk does. The creator is a plain function
// pointer, so it finds the disk through `current_disk`.
struct memory_disk {
    disk_kind kind = disk_kind::unlimited;
    std::size_t capacity = 0;  // for disk_kind::limited
    int files_created = 0;
    std::string created_name;
    std::string bytes;  // what the file holds
};

class disk_file final : public scene::sink {
  public:
    explicit disk_file(memory_disk& disk) : disk_(disk) { disk_.bytes.clear(); }
    bool write(const char* data, std::size_t size) override {
        std::size_t room = size;
        if (disk_.kind == disk_kind::limited) {
            room = std::min(size, disk_.capacity - disk_.bytes.size());
        }
        disk_.bytes.append(data, room);
        return room == size;
    }
    bool close() override { return true; }

  private:
    memory_disk& disk_;
};

memory_disk* current_disk = nullptr;

std::unique_ptr<scene::sink> create_in_memory(const std::string& file_name,
                                              const std::function<void()>&) {
    memory_disk& disk = *current_disk;
    ++disk.files_created;
    disk.created_name = file_name;
    if (disk.kind == disk_kind::cannot_create) {
        return nullptr;
    }
    return std::make_unique<disk_file>(disk);
}

struct run_result {
    app::failure failure;
    std::string console;
};

run_result run_on(std::string_view input, memory_disk& disk) {
    std::istringstream in{std::string(input)};
    std::ostringstream console;
    app::line_reader answers(in);
    current_disk = &disk;
    run_result result;
    result.failure = app::run(answers, console, create_in_memory);
    current_disk = nullptr;
    result.console = console.str();
    return result;
}

// The whole fuzz input, disk byte included, for the report of a broken invariant.
std::string_view input_of_failure;

[[noreturn]] void broken(const std::string& reason) {
    std::fprintf(stderr, "input (%zu bytes, the first one chooses the disk): %s\nbroken: %s\n",
                 input_of_failure.size(), vectors::escape_text(input_of_failure).c_str(),
                 reason.c_str());
    std::abort();
}

void require(bool condition, const std::string& reason) {
    if (!condition) {
        broken(reason);
    }
}

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The answers as a second line_reader delivers them, with the defaults, and
// what the conversions alone decide about the run.
struct expected_job {
    bool refused_early = false;  // a line too long, a number out of range, a name with /* or */
    std::string file_name;
    std::string union_name;
    std::string quadric_name;
    double length = 0.0;
    std::int32_t pieces = 0;
};

expected_job expect(std::string_view input) {
    std::istringstream in{std::string(input)};
    app::line_reader reader(in);
    std::string answers[6];
    expected_job job;
    for (std::string& answer : answers) {
        if (!reader.read_answer(answer)) {
            job.refused_early = true;
            return job;
        }
    }
    if (answers[0].find("/*") != std::string::npos || answers[0].find("*/") != std::string::npos) {
        job.refused_early = true;
        return job;
    }
    const numeric::decimal_result length = numeric::parse_decimal(answers[3]);
    const numeric::decimal_result twists = numeric::parse_decimal(answers[5]);
    if (length.status != numeric::conversion_status::ok ||
        twists.status != numeric::conversion_status::ok) {
        job.refused_early = true;
        return job;
    }
    job.file_name = answers[0].empty() ? "twist.pov" : answers[0];
    job.union_name = answers[1].empty() ? "Macaroni" : answers[1];
    job.quadric_name = answers[2].empty() ? "Part" : answers[2];
    job.length = length.value == 0.0 ? 20.0 : length.value;
    job.pieces = numeric::parse_int16(answers[4]).value;
    job.pieces = job.pieces == 0 ? 50 : job.pieces;
    return job;
}

// Reads "[-]digits.ddd" at `at`, advancing it; false when not there.
bool skip_number(const std::string& text, std::size_t& at, std::string* number = nullptr) {
    const std::size_t start = at;
    if (at < text.size() && text[at] == '-') {
        ++at;
    }
    const std::size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        ++at;
    }
    if (at == digits || at >= text.size() || text[at] != '.') {
        return false;
    }
    ++at;
    for (int i = 0; i < 3; ++i, ++at) {
        if (at >= text.size() || text[at] < '0' || text[at] > '9') {
            return false;
        }
    }
    if (number != nullptr) {
        *number = text.substr(start, at - start);
    }
    return true;
}

bool skip_text(const std::string& text, std::size_t& at, const std::string& expected) {
    if (text.compare(at, expected.size(), expected) != 0) {
        return false;
    }
    at += expected.size();
    return true;
}

// Checks the whole file of a complete run and returns its number of pieces.
long check_complete_file(const std::string& file, const expected_job& job) {
    const std::string first_row =
        "/* File : " + job.file_name + "  Union Name : " + job.union_name + " */\r\n";
    require(file.compare(0, first_row.size(), first_row) == 0,
            "the file does not start with row 1");
    const std::string counts = " Number pieces=" + std::to_string(job.pieces) + " Number twists=";
    require(file.find(counts) != std::string::npos,
            "row 7 does not show the pieces after defaults");
    const std::string union_opening = "#declare " + job.union_name + " = object { \r\n union {\r\n";
    const std::size_t opening = file.find(union_opening);
    require(opening != std::string::npos, "no opening of the union");

    std::size_t at = opening + union_opening.size();
    const std::string block_start = "   quadric { " + job.quadric_name + "\r\n   rotate <";
    long pieces = 0;
    while (file.compare(at, block_start.size(), block_start) == 0) {
        at += block_start.size();
        std::string rx, ry, rz, tx, ty, tz;
        const bool block = skip_number(file, at, &rx) && skip_text(file, at, " ") &&
                           skip_number(file, at, &ry) && skip_text(file, at, " ") &&
                           skip_number(file, at, &rz) && skip_text(file, at, "> translate <") &&
                           skip_number(file, at, &tx) && skip_text(file, at, " ") &&
                           skip_number(file, at, &ty) && skip_text(file, at, " ") &&
                           skip_number(file, at, &tz) && skip_text(file, at, ">\r\n   }\r\n");
        require(block, "piece block " + std::to_string(pieces + 1) + " is malformed");
        require(rx == "0.000" && rz == "0.000" && tx == "0.000" && tz == "0.000",
                "a piece turned about X or Z or moved along X or Z");
        require(pieces > 0 || (ry == "0.000" && ty == "0.000"), "the first piece is not at 0, 0");
        ++pieces;
    }
    const std::string trailer =
        " }\r\n texture { color red 0.9 green 0.1 blue 0.1}\r\n}\r\n"
        "/* End_File : " +
        job.file_name + "  End_Union Name : " + job.union_name + " */\r\n";
    require(file.compare(at, std::string::npos, trailer) == 0,
            "after " + std::to_string(pieces) + " pieces the file does not end with the trailer");
    return pieces;
}

void check_piece_count(long written, const expected_job& job) {
    const std::string counts =
        std::to_string(written) + " pieces written for " + std::to_string(job.pieces) + " asked";
    if (job.length < 0.0) {
        require(written == 0, counts + " with a negative length");
    } else if (job.length >= DBL_MIN) {
        require(job.pieces >= 2, counts + ": fewer than 2 pieces accepted");
        require(written == job.pieces || written == job.pieces - 1, counts);
    } else {
        // A subnormal length makes the step coarse: the count drifts, but the
        // sequence starts at 0 and ends.
        require(written >= 1 && written <= 2L * job.pieces, counts + " with a subnormal length");
    }
}

bool is_file_message(const app::failure& failure) {
    return *failure == "Opening file." || *failure == "Writing string to file.";
}

// What every refusal before the file has in common.
void check_refusal(const run_result& run, const memory_disk& disk) {
    require(!run.failure->empty() && run.failure->find('\n') == std::string::npos,
            "the refusal message is empty or has line ends: " + *run.failure);
    require(!is_file_message(run.failure), "a file message without a file: " + *run.failure);
    require(disk.files_created == 0, "a file was created before the refusal");
    require(run.console.find("Creating POV data file") == std::string::npos,
            "the creation message stands before a refusal");
}

constexpr const char* refused_early_accepted =
    "a too long line, an out-of-range number or a name with /* or */ was accepted";

void check_run(std::string_view input, disk_kind kind, std::size_t capacity) {
    const expected_job job = expect(input);

    memory_disk unlimited;
    const run_result full = run_on(input, unlimited);
    if (full.failure) {
        check_refusal(full, unlimited);
    } else {
        require(!job.refused_early, refused_early_accepted);
        require(job.pieces != 1, "one piece was accepted");
        require(!(job.pieces < 0 && job.length > 0.0), "negative pieces with a positive length");
        require(unlimited.files_created == 1, "a complete run created no file or several");
        require(unlimited.created_name == job.file_name, "the file created is not the one named");
        require(full.console.find("\n\nCreating POV data file " + job.file_name + "...\n") !=
                        std::string::npos &&
                    ends_with(full.console, "\nPOV data file " + job.file_name + " created.\n"),
                "the console does not report the file");
        check_piece_count(check_complete_file(unlimited.bytes, job), job);
    }
    if (job.refused_early) {
        require(full.failure.has_value(), refused_early_accepted);
    }
    if (kind == disk_kind::unlimited) {
        return;
    }

    memory_disk other;
    other.kind = kind;
    other.capacity = capacity;
    const run_result run = run_on(input, other);
    if (full.failure) {
        require(run.failure == full.failure, "the refusal depends on the disk");
        check_refusal(run, other);
        return;
    }
    require(run.console.find("\n\nCreating POV data file " + job.file_name + "...\n") !=
                std::string::npos,
            "no creation message before the file");
    if (kind == disk_kind::cannot_create) {
        require(run.failure == app::failure("Opening file."), "a file that cannot be created");
        require(ends_with(run.console, "...\n"), "output after the creation failed");
        return;
    }
    const std::string& complete = unlimited.bytes;
    const std::string& written = other.bytes;
    if (complete.size() <= capacity) {
        require(!run.failure && written == complete, "a file that fits was not written whole");
        return;
    }
    require(run.failure == app::failure("Writing string to file."),
            "a full disk was not reported as a failed write");
    require(written.size() < complete.size() && complete.compare(0, written.size(), written) == 0,
            "on a full disk the file is not a prefix of the complete file");
    require(!ends_with(run.console, "\nPOV data file " + job.file_name + " created.\n"),
            "a file on a full disk was reported as created");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    disk_kind kind = disk_kind::unlimited;
    std::size_t capacity = 0;
    std::string_view input;
    if (size > 0) {
        const unsigned mode = data[0] & 3;
        kind = mode == 2   ? disk_kind::cannot_create
               : mode == 3 ? disk_kind::limited
                           : disk_kind::unlimited;
        capacity = static_cast<std::size_t>(data[0] >> 2) * 64 + 1;  // 1 .. 4033 bytes
        input = std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1);
    }
    input_of_failure = std::string_view(reinterpret_cast<const char*>(data), size);
    check_run(input, kind, capacity);
    return 0;
}
