// Files for the cases that run the program: a fresh folder per case, whole
// files read and written, texts with a part replaced.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace harness {

namespace fs = std::filesystem;

// The whole file, byte for byte; empty when it cannot be read.
std::string read_file(const fs::path& path);

// Creates or empties the file and writes `text` to it.
void write_file(const fs::path& path, const std::string& text);

// `text` with every `from` replaced by `to`.
std::string replaced(std::string text, const std::string& from, const std::string& to);

// A fresh folder per case under the system's temporary folder, removed with
// everything in it, whatever permissions the case left on its contents.
class temp_folder {
  public:
    temp_folder();
    temp_folder(const temp_folder&) = delete;
    temp_folder& operator=(const temp_folder&) = delete;
    ~temp_folder();

    const fs::path& path() const { return path_; }
    fs::path operator/(const std::string& name) const { return path_ / name; }

    // The names in the folder, sorted.
    std::vector<std::string> entries() const;

  private:
    fs::path path_;
};

}  // namespace harness
