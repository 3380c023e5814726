// The scene file writer: the text of the file that declares the piece shape
// and the union of all pieces, in the scene language of the first POV-Ray
// versions. Every line of the file ends in CR LF on every platform, and the
// numbers are rendered by numeric::render_fixed, never by the C library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "twist/twist.h"

namespace scene {

// The piece shape's scale along X that the header declares: a quarter of
// the length, divided in the extended format.
//   length 20 -> 5.0   length 7 -> 1.75
double shape_scale(const twist::twist_job& job);

// Where the bytes of a scene file go: a file (create_file) or memory
// (memory_sink). The writer hands them over in order, in large pieces, and
// hands nothing more after the first failed write, so a sink holds an exact
// beginning of the text.
class sink {
  public:
    virtual ~sink() = default;
    // Takes all of `bytes`; false when they could not all be written.
    virtual bool write(const char* bytes, std::size_t length) = 0;
    // Ends the file, once; true when it was ended as written.
    virtual bool close() = 0;
};

// Opens the file of that name for writing: created, or emptied once no other
// run writes it (platform::create_file). nullptr when it cannot be opened
// (missing folder, a folder's name, no permission). The sink's memory is
// taken before the file is opened. `waiting` is called once, before the run
// waits for another program that writes the file, only when it has to.
std::unique_ptr<sink> create_file(const std::string& file_name,
                                  const std::function<void()>& waiting);
std::unique_ptr<sink> create_file(const std::string& file_name);

// A file in memory, for the page and for tests: the bytes written are
// appended to `bytes`, which is emptied when the sink is made and belongs to
// the caller. Every write succeeds while there is memory (std::bad_alloc
// when there is not).
class memory_sink final : public sink {
  public:
    explicit memory_sink(std::string& bytes) : bytes_(bytes) { bytes_.clear(); }
    bool write(const char* bytes, std::size_t length) override;
    bool close() override { return true; }

  private:
    std::string& bytes_;
};

// The scene file of one job while it is being written. Made in two steps:
// the writer takes all its memory first, then open() hands it the file, so
// running out of memory never costs an existing file. The text goes to the
// file in large pieces. After the first failed write nothing more goes to
// the file, so it holds an exact beginning of its text. A writer without a
// file writes nothing and reports every write as failed.
//   scene_writer out(job);
//   if (!out.open(create_file(job.file_name))) ...
//   out.write_header(); out.write_piece(job.rotation, job.translation) ...;
//   out.write_trailer();
//   if (!out.close()) ...
class scene_writer {
  public:
    // Gets all the memory for writing the file of `job`, whose names and
    // answers (file, union and quadric names, length, pieces, twists) it
    // keeps (std::bad_alloc when there is not enough).
    explicit scene_writer(const twist::twist_job& job);
    scene_writer(const scene_writer&) = delete;
    scene_writer& operator=(const scene_writer&) = delete;
    // Ends a file that close() did not, after a failure, handing over what
    // is pending first.
    ~scene_writer();

    // Takes over `file` as the file written. Returns false for nullptr (no
    // file opened) or when the writer already has a file, which it keeps
    // (the `file` refused is ended).
    bool open(std::unique_ptr<sink> file);

    // Whether the writer has a file it has not closed yet.
    bool is_open() const { return file_ != nullptr; }

    // Writes the comment header, the piece shape declaration and the opening
    // of the union:
    //   /* File : twist.pov  Union Name : Macaroni */
    //   ...
    //   #declare Part = quadric { Sphere scale < 5.00 1.0 1.0 > }
    //   ...
    //   #declare Macaroni = object {
    //    union {
    // A failing write shows in close().
    void write_header();

    // Formats one piece block in memory and hands it on whole:
    //      quadric { Part
    //      rotate <0.000 7.347 0.000> translate <0.000 0.408 0.000>
    //      }
    // Every component must be finite. Returns false once a write to the file
    // failed, this block's or an earlier one's.
    bool write_piece(const twist::rotation_angles& rotation,
                     const twist::translation_offsets& translation);

    // Writes the end of the union, its texture and the closing comment. A
    // failing write shows in close().
    void write_trailer();

    // Writes out what is pending and ends the file. Returns true only when
    // every write since open() and the file's close succeeded.
    bool close();

  private:
    void put(std::string_view text);
    void put_number(double value, int decimals);
    void put_integer(std::int32_t value);
    void hand_over();

    const twist::twist_job job_;      // its names and answers; its pose is not used
    std::size_t block_size_;          // room for the longest piece block
    std::vector<char> pending_;       // text not yet handed over
    std::size_t pending_length_ = 0;  // bytes of pending_ in use
    std::unique_ptr<sink> file_;
    bool failed_ = true;  // a write failed, or there is no file
};

}  // namespace scene
