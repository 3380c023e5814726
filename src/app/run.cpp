// One run of the program, from the banner to the closed scene file.
#include "app/app.h"
#include "platform/platform.h"

namespace app {
namespace {

constexpr const char* opening_failed = "Opening file.";
constexpr const char* console_file = "File is the console.";
constexpr const char* writing_failed = "Writing string to file.";

}  // namespace

failure run(line_reader& answers, std::ostream& console, file_creator create, run_record& record) {
    record = run_record{};
    twist::twist_job job;
    show_banner(console);
    if (failure refusal = ask_parameters(answers, console, job, record.read)) {
        record.deciding_question = record.read.questions_asked;
        return refusal;
    }
    record.job = job;
    // From here on, what fails is the file the first answer names.
    record.deciding_question = 1;

    console << "\n\nCreating POV data file " << job.file_name << "...\n";
    console.flush();
    // Nothing is emptied that holds the console text or the answers.
    if (platform::is_console_file(job.file_name)) {
        return std::string(console_file);
    }
    // Memory first: running out of it must not cost an existing file.
    scene::scene_writer out(job);
    const auto say_waiting = [&console, &job] {
        console << "Waiting for another program to finish writing " << job.file_name << "...\n";
        console.flush();
    };
    if (!out.open(create(job.file_name, say_waiting))) {
        return std::string(opening_failed);
    }

    out.write_header();
    while (twist::piece_wanted(job)) {
        if (!out.write_piece(job.rotation, job.translation)) {
            return std::string(writing_failed);
        }
        twist::next_piece(job);
    }
    out.write_trailer();
    // The file counts as created only once all of it was written and closed.
    if (!out.close()) {
        return std::string(writing_failed);
    }

    console << "\nPOV data file " << job.file_name << " created.\n";
    console.flush();
    record.deciding_question = 0;
    return std::nullopt;
}

failure run(line_reader& answers, std::ostream& console, file_creator create) {
    run_record record;
    return run(answers, console, create, record);
}

}  // namespace app
