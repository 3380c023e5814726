// korvelan in the browser: the program's whole run as a WebAssembly library
// module. The page writes the six answers into the module's memory, one line
// each, starts one run, and reads back what the run gave: the scene file's
// bytes, the console text, the refusal and which answer decides it, the name
// to save the file under, and the poses of the pieces as the file declares
// them. Nothing of the dialogue or the arithmetic is done here or in the page.
//
// Built for wasm32-wasi as a reactor (no main): the page calls _initialize
// once, then any number of runs. Every pointer returned stays valid until
// the next korvelan_answers or korvelan_run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"

#define KORVELAN_EXPORT(name) extern "C" __attribute__((export_name(name)))

namespace {

// One run's input and results.
std::string answers;
std::string console_text;
std::string failure_text;
std::string download_name;
char* file_bytes = nullptr;  // from open_memstream, the file as the run closed it
std::size_t file_size = 0;
bool file_created = false;  // the run got as far as creating the file
std::vector<double> poses;  // rx ry rz tx ty tz of each piece, in file order
double piece_scale = 0.0;   // the piece shape's scale along X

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
std::FILE* create_in_memory(const std::string& file_name) {
    file_created = true;
    download_name = base_name(file_name);
    if (download_name.empty()) {
        return nullptr;
    }
    return open_memstream(&file_bytes, &file_size);
}

// The number of prompts the console shows: each ends in its bracketed
// default and ": ", which the banner does not contain and the program never
// echoes an answer.
int prompts_shown(std::string_view console) {
    int count = 0;
    for (std::size_t at = console.find("]: "); at != std::string_view::npos;
         at = console.find("]: ", at + 3)) {
        ++count;
    }
    return count;
}

// Reads `count` numbers separated by blanks from `text`, each ended by a
// blank or by `last_end` after the last; false when the text is otherwise.
bool read_numbers(const char*& text, int count, char last_end, double* into) {
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        into[i] = std::strtod(text, &end);
        if (end == text || *end != (i + 1 < count ? ' ' : last_end)) {
            return false;
        }
        text = end + 1;
    }
    return true;
}

// The poses and the piece scale as the written file declares them, read
// from its lines: "   rotate <rx ry rz> translate <tx ty tz>" of each piece
// block and "... scale < sx 1.0 1.0 > }" of the piece shape. Every other
// line of the file begins with fixed text, so only a name with a line end
// in it (which the page's fields cannot hold) could look like one of these.
void read_poses(std::string_view file) {
    constexpr std::string_view rotate = "   rotate <";
    constexpr std::string_view scale = "scale < ";
    constexpr std::string_view scale_end = " 1.0 1.0 > }";
    bool scale_seen = false;
    while (!file.empty()) {
        const std::size_t end = file.find("\r\n");
        const std::string line(file.substr(0, end));
        file.remove_prefix(end == std::string_view::npos ? file.size() : end + 2);
        const std::size_t scale_at = line.rfind(scale);
        if (!scale_seen && scale_at != std::string::npos && line.size() > scale_end.size() &&
            line.compare(line.size() - scale_end.size(), scale_end.size(), scale_end) == 0) {
            const char* text = line.c_str() + scale_at + scale.size();
            scale_seen = read_numbers(text, 1, ' ', &piece_scale);
        } else if (line.compare(0, rotate.size(), rotate) == 0) {
            double pose[6];
            const char* text = line.c_str() + rotate.size();
            if (read_numbers(text, 3, '>', pose) && std::strncmp(text, " translate <", 12) == 0) {
                text += 12;
                if (read_numbers(text, 3, '>', pose + 3)) {
                    poses.insert(poses.end(), pose, pose + 6);
                }
            }
        }
    }
}

void forget_run() {
    std::free(file_bytes);
    file_bytes = nullptr;
    file_size = 0;
    file_created = false;
    console_text.clear();
    failure_text.clear();
    download_name.clear();
    poses.clear();
    piece_scale = 0.0;
}

}  // namespace

// Makes room for `size` bytes of answers and returns where to write them:
// the answers as the console reads them, each ended by a line feed.
KORVELAN_EXPORT("korvelan_answers") char* korvelan_answers(std::uint32_t size) {
    forget_run();
    answers.assign(size, '\0');
    return answers.data();
}

// Runs the program on the answers. Returns 0 when the file was written,
// 1 when the run was refused or failed (korvelan_failure tells why).
KORVELAN_EXPORT("korvelan_run") int korvelan_run() {
    std::istringstream input(answers);
    std::ostringstream console;
    app::line_reader reader(input);
    const app::failure failure = app::run(reader, console, create_in_memory);
    console_text = console.str();
    if (failure) {
        failure_text = *failure;
        return 1;
    }
    read_poses(std::string_view(file_bytes, file_size));
    return 0;
}

// The answer, 1 to 6, that decides the refusal of the last run; 0 after a
// written file. A file that cannot be created is decided by its name.
KORVELAN_EXPORT("korvelan_deciding_answer") int korvelan_deciding_answer() {
    if (failure_text.empty()) {
        return 0;
    }
    return file_created ? 1 : prompts_shown(console_text);
}

KORVELAN_EXPORT("korvelan_file") const char* korvelan_file() {
    return file_bytes;
}
KORVELAN_EXPORT("korvelan_file_size") std::uint32_t korvelan_file_size() {
    return failure_text.empty() ? file_size : 0;
}
KORVELAN_EXPORT("korvelan_console") const char* korvelan_console() {
    return console_text.data();
}
KORVELAN_EXPORT("korvelan_console_size") std::uint32_t korvelan_console_size() {
    return console_text.size();
}
KORVELAN_EXPORT("korvelan_failure") const char* korvelan_failure() {
    return failure_text.data();
}
KORVELAN_EXPORT("korvelan_failure_size") std::uint32_t korvelan_failure_size() {
    return failure_text.size();
}
KORVELAN_EXPORT("korvelan_download_name") const char* korvelan_download_name() {
    return download_name.data();
}
KORVELAN_EXPORT("korvelan_download_name_size") std::uint32_t korvelan_download_name_size() {
    return download_name.size();
}
// rx ry rz tx ty tz of each piece as doubles, korvelan_pose_count() times.
KORVELAN_EXPORT("korvelan_poses") const double* korvelan_poses() {
    return poses.data();
}
KORVELAN_EXPORT("korvelan_pose_count") std::uint32_t korvelan_pose_count() {
    return poses.size() / 6;
}
KORVELAN_EXPORT("korvelan_piece_scale") double korvelan_piece_scale() {
    return piece_scale;
}
