// korvelan in the browser: the program's whole run as a WebAssembly library
// module. The page writes the six answers into the module's memory, one line
// each, starts one run, and reads back what the run reported: the scene
// file's bytes, the console text, the refusal and the question that decides
// it, how each number answer was read, the name to save the file under, and
// the poses of the pieces. Nothing of the dialogue or the arithmetic is done
// here or in the page.
//
// Built for wasm32-wasi as a reactor (no main): the page calls _initialize
// once, says which answers it gives, then makes any number of runs. Exports:
//   korvelan_layout()       where the `layout` of the results (and of the
//                           questions) is: the page reads each result by its
//                           name there, never by a number of its own, and
//                           refuses a module whose layout lacks a name it reads
//   korvelan_questions()    the six questions (twist/questions.h), which the
//                           build writes into the page
//   korvelan_page(size)     room for the keys of the answers the page gives,
//                           in its order, separated by blanks; a run refuses
//                           a page that gave none or others than the
//                           questions' (a page of another build)
//   korvelan_answers(size)  room for the answers' bytes; returns where to write them
//   korvelan_run()          runs; returns where the run's `results` are
// Everything the results point to stays valid until the next korvelan_run.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "twist/questions.h"

#define KORVELAN_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// A number answer as the page reads it: `read` is 0 when the run stopped
// before the answer was taken, and then the rest means nothing.
struct number_results {
    double value;       // after the default
    std::uint8_t read;  // 1 when the answer was taken
    std::uint8_t defaulted;
    std::uint8_t stopped_early;  // the count only
    std::uint8_t wrapped;        // the count only
    std::uint32_t unused;
};

// The numbers of a piece's pose: rx ry rz tx ty tz.
constexpr std::uint32_t pose_values = 6;

// One run's results, read by web/korvelan_module.mjs by the names of the
// `layout` below (wasm32: pointers and sizes are 4 bytes, little-endian).
// Pointers with a size of 0 may be anything.
struct results {
    std::uint32_t written;       // 1 when the file was written
    std::uint32_t decides;       // the question (1 to 6) that decides the failure; 0 if none
    std::uint32_t page_refused;  // 1 when nothing ran: the page is of another build, as
                                 // `failure` says
    const char* file;            // the file's bytes
    std::uint32_t file_size;
    const char* console;  // the console text
    std::uint32_t console_size;
    const char* failure;  // the refusal or error message
    std::uint32_t failure_size;
    const char* name;  // the name to save the file under
    std::uint32_t name_size;
    const double* poses;  // rx ry rz tx ty tz of each piece, in file order
    std::uint32_t pose_count;
    double scale;  // the piece shape's scale along X
    number_results length;
    number_results pieces;
    number_results twists;
};

// The module is built for wasm32 only: the page reads pointers and sizes as 4 bytes.
static_assert(sizeof(void*) == 4 && sizeof(std::uint32_t) == 4,
              "the results layout is that of wasm32");

// A question as the page reads it: NUL-ended texts.
struct question_entry {
    const char* key;            // "length"
    const char* text;           // "Length of vrillet?"
    const char* shown_default;  // "20.0"
    const char* kind;           // "file", "name", "decimal" or "count"
};

constexpr const char* kind_name(twist::answer_kind kind) {
    switch (kind) {
        case twist::answer_kind::file_name:
            return "file";
        case twist::answer_kind::pov_name:
            return "name";
        case twist::answer_kind::decimal:
            return "decimal";
        case twist::answer_kind::count:
            return "count";
    }
    return "";
}

constexpr auto question_entries = [] {
    std::array<question_entry, twist::question_count> entries{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const twist::question& asked = *twist::questions[i];
        entries[i] = {asked.key, asked.text, asked.shown_default, kind_name(asked.kind)};
    }
    return entries;
}();

// The results of the number answers are named after their answers' keys.
static_assert(std::string_view(twist::length_question.key) == "length" &&
                  std::string_view(twist::pieces_question.key) == "pieces" &&
                  std::string_view(twist::twists_question.key) == "twists",
              "the results of the number answers are named by their keys");

// Where each result is, by name, for the page: a number answer's fields
// are named after the answer ("pieces.wrapped"); the sizes and the numbers
// of a pose are named too, and where a question's texts are in its entry.
// The names are written once, here.
struct layout_entry {
    const char* name;
    std::uint32_t at;
};

#define KORVELAN_FIELD(field) {#field, offsetof(results, field)}
#define KORVELAN_NUMBER(answer, field) \
    {#answer "." #field, offsetof(results, answer) + offsetof(number_results, field)}
constexpr layout_entry layout_entries[] = {
    {"results_size", sizeof(results)},
    {"pose_values", pose_values},
    KORVELAN_FIELD(written),
    KORVELAN_FIELD(decides),
    KORVELAN_FIELD(page_refused),
    KORVELAN_FIELD(file),
    KORVELAN_FIELD(file_size),
    KORVELAN_FIELD(console),
    KORVELAN_FIELD(console_size),
    KORVELAN_FIELD(failure),
    KORVELAN_FIELD(failure_size),
    KORVELAN_FIELD(name),
    KORVELAN_FIELD(name_size),
    KORVELAN_FIELD(poses),
    KORVELAN_FIELD(pose_count),
    KORVELAN_FIELD(scale),
    KORVELAN_NUMBER(length, value),
    KORVELAN_NUMBER(length, read),
    KORVELAN_NUMBER(length, defaulted),
    KORVELAN_NUMBER(pieces, value),
    KORVELAN_NUMBER(pieces, read),
    KORVELAN_NUMBER(pieces, defaulted),
    KORVELAN_NUMBER(pieces, stopped_early),
    KORVELAN_NUMBER(pieces, wrapped),
    KORVELAN_NUMBER(twists, value),
    KORVELAN_NUMBER(twists, read),
    KORVELAN_NUMBER(twists, defaulted),
    {"question_size", sizeof(question_entry)},
    {"question.key", offsetof(question_entry, key)},
    {"question.text", offsetof(question_entry, text)},
    {"question.default", offsetof(question_entry, shown_default)},
    {"question.kind", offsetof(question_entry, kind)},
};
#undef KORVELAN_FIELD
#undef KORVELAN_NUMBER

// A table the page reads: how many entries, then where they are. An entry
// of the layout is the name's address (a NUL-ended string) and the number;
// one of the questions is a question_entry.
template <typename entry>
struct table {
    std::uint32_t count;
    const entry* entries;
};

constexpr table<layout_entry> results_layout{sizeof(layout_entries) / sizeof(layout_entries[0]),
                                             layout_entries};
constexpr table<question_entry> questions_table{question_entries.size(), question_entries.data()};

// The last run: its results and the storage they point into, with the
// answers of the next run.
struct run_data {
    std::string page;  // the keys of the answers the page gives, as it said them
    std::string answers;
    std::string console;
    std::string failure;
    std::string name;
    std::string file;  // the file as the run closed it
    std::vector<double> poses;
    results out{};
};

run_data last_run;

// The name a browser saves the file under: the answered name without its
// folder part ('/' or '\'). Empty when that leaves no name of a file.
//   "scenes/a.pov" -> "a.pov"   "sub\x.pov" -> "x.pov"   "sub/" -> ""   ".." -> ""
std::string base_name(const std::string& file_name) {
    const std::size_t slash = file_name.find_last_of("/\\");
    std::string name = slash == std::string::npos ? file_name : file_name.substr(slash + 1);
    return name == "." || name == ".." ? std::string() : name;
}

// The page's file creator: the file lives in memory. A name that names no
// file cannot be opened, as at the console.
std::unique_ptr<scene::sink> create_in_memory(const std::string& file_name,
                                              const std::function<void()>&) {
    last_run.name = base_name(file_name);
    if (last_run.name.empty()) {
        return nullptr;
    }
    return std::make_unique<scene::memory_sink>(last_run.file);
}

number_results number_of(const std::optional<app::number_read>& read) {
    if (!read) {
        return {};
    }
    return {read->value, 1, read->defaulted, 0, 0, 0};
}

number_results count_of(const std::optional<app::count_read>& read) {
    if (!read) {
        return {};
    }
    const double value = read->value;
    return {value, 1, read->defaulted, read->stopped_early, read->wrapped, 0};
}

// Appends rx ry rz tx ty tz of each piece of the job, stepped through the
// run's own piece sequence from its first piece, as the file lists them.
void add_poses(twist::twist_job piece, std::vector<double>& poses) {
    while (twist::piece_wanted(piece)) {
        poses.insert(poses.end(),
                     {piece.rotation.rx, piece.rotation.ry, piece.rotation.rz, piece.translation.tx,
                      piece.translation.ty, piece.translation.tz});
        twist::next_piece(piece);
    }
}

// The keys of the answers, in the order of the questions, separated by
// blanks: what a page of this build says it gives.
//   "file union piece length pieces twists"
std::string question_keys() {
    std::string keys;
    for (const twist::question* asked : twist::questions) {
        keys += (keys.empty() ? "" : " ") + std::string(asked->key);
    }
    return keys;
}

// Why the run refuses the page that said `page`: it gives no answers, or
// others than the questions'; empty when it gives the questions' answers.
std::string page_refusal(const std::string& page) {
    static const std::string keys = question_keys();
    if (page == keys) {
        return "";
    }
    const auto listed = [](std::string text) {
        for (std::size_t blank = text.find(' '); blank != std::string::npos;
             blank = text.find(' ', blank + 2)) {
            text.replace(blank, 1, ", ");
        }
        return text;
    };
    if (page.empty()) {
        return "the page does not say which answers it gives";
    }
    return "the program reads the answers " + listed(keys) + " in this order, and the page gives " +
           listed(page);
}

void forget_run() {
    last_run.file.clear();
    last_run.console.clear();
    last_run.failure.clear();
    last_run.name.clear();
    last_run.poses.clear();
}

}  // namespace

// Where the layout of the results is (see `table`).
KORVELAN_EXPORT("korvelan_layout") const table<layout_entry>* korvelan_layout() {
    return &results_layout;
}

// Where the questions are, in the order they are asked.
KORVELAN_EXPORT("korvelan_questions") const table<question_entry>* korvelan_questions() {
    return &questions_table;
}

// Makes room for `size` bytes and returns where to write them: the keys of
// the answers the page gives, in its order, separated by blanks.
KORVELAN_EXPORT("korvelan_page") char* korvelan_page(std::uint32_t size) {
    last_run.page.assign(size, '\0');
    return last_run.page.data();
}

// Makes room for `size` bytes of answers and returns where to write them:
// the answers as the console reads them, each ended by a line feed.
KORVELAN_EXPORT("korvelan_answers") char* korvelan_answers(std::uint32_t size) {
    last_run.answers.assign(size, '\0');
    return last_run.answers.data();
}

// Runs the program on the answers and returns its results: a run repeated
// on the same answers reports the same, nothing of the run before it.
KORVELAN_EXPORT("korvelan_run") const results* korvelan_run() {
    forget_run();
    results& out = last_run.out;
    out = results{};
    last_run.failure = page_refusal(last_run.page);
    if (!last_run.failure.empty()) {
        out.page_refused = 1;
        out.failure = last_run.failure.data();
        out.failure_size = last_run.failure.size();
        return &out;
    }
    std::istringstream input(last_run.answers);
    std::ostringstream console;
    app::line_reader reader(input);
    app::run_record record;
    const app::failure failure = app::run(reader, console, create_in_memory, record);
    last_run.console = console.str();
    last_run.failure = failure.value_or("");

    out.written = !failure;
    out.decides = record.deciding_question;
    if (!failure && record.job) {
        add_poses(*record.job, last_run.poses);
        out.file = last_run.file.data();
        out.file_size = last_run.file.size();
        out.scale = scene::shape_scale(*record.job);
    }
    out.console = last_run.console.data();
    out.console_size = last_run.console.size();
    out.failure = last_run.failure.data();
    out.failure_size = last_run.failure.size();
    out.name = last_run.name.data();
    out.name_size = last_run.name.size();
    out.poses = last_run.poses.data();
    out.pose_count = last_run.poses.size() / pose_values;
    out.length = number_of(record.read.length);
    out.pieces = count_of(record.read.pieces);
    out.twists = number_of(record.read.twists);
    return &out;
}
