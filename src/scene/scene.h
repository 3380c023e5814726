// The scene file writer: the text of the file that declares the piece shape
// and the union of all pieces, in the scene language of the first POV-Ray
// versions. Every line of the file ends in CR LF on every platform, and the
// numbers are rendered by numeric::render_fixed, never by the C library.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "twist/twist.h"

namespace scene {

// Creates the file of that name, or empties an existing one, for writing in
// binary mode (platform::create_file). Returns nullptr when it cannot be
// opened (missing folder, a folder's name, no permission).
std::FILE* create_file(const std::string& file_name);

// The scene file while it is being written. Made in two steps: the writer
// takes all its memory first, then open() hands it the file, so running out
// of memory never costs an existing file. The text goes to the file in large
// pieces; a stream over a file is written through its descriptor, any other
// stream (a memory stream) through fwrite. After the first failed write
// nothing more goes to the file, so it holds an exact beginning of its text.
// A writer without a file writes nothing and reports every write as failed.
//   scene_writer out(job.quadric_name);
//   if (!out.open(create_file(job.file_name))) ...
//   out.write_header(...); out.write_piece(...) ...; out.write_trailer(...);
//   if (!out.close()) ...
class scene_writer {
  public:
    // Gets all the memory for writing blocks that name `quadric_name`
    // (std::bad_alloc when there is not enough).
    explicit scene_writer(const std::string& quadric_name);
    scene_writer(const scene_writer&) = delete;
    scene_writer& operator=(const scene_writer&) = delete;
    // Closes a file that close() did not, after a failure, handing over what
    // is pending first.
    ~scene_writer();

    // Takes over `stream`, opened for writing in binary mode, as the file
    // written. Returns false, taking nothing, for nullptr (no file opened)
    // or when the writer already has a file.
    bool open(std::FILE* stream);

    // Whether the writer has a file it has not closed yet.
    bool is_open() const { return stream_ != nullptr; }

    // Writes the comment header, the piece shape declaration and the opening
    // of the union, taking length, pieces and twists from the job:
    //   /* File : twist.pov  Union Name : Macaroni */
    //   ...
    //   #declare Part = quadric { Sphere scale < 5.00 1.0 1.0 > }
    //   ...
    //   #declare Macaroni = object {
    //    union {
    // A failing write shows in close().
    void write_header(const twist::twist_job& job, const std::string& file_name,
                      const std::string& union_name, const std::string& quadric_name);

    // Formats one piece block in memory and hands it on whole:
    //      quadric { Part
    //      rotate <0.000 7.347 0.000> translate <0.000 0.408 0.000>
    //      }
    // Every component must be finite. Returns false once a write to the file
    // failed, this block's or an earlier one's.
    bool write_piece(const std::string& quadric_name, const twist::rotation_angles& rotation,
                     const twist::translation_offsets& translation);

    // Writes the end of the union, its texture and the closing comment. A
    // failing write shows in close().
    void write_trailer(const std::string& file_name, const std::string& union_name);

    // Writes out what is pending and closes the file. Returns true only when
    // every write since open(), the final flush and the close succeeded.
    bool close();

  private:
    void put(std::string_view text);
    void put_number(double value, int decimals);
    void put_integer(std::int32_t value);
    void hand_over();
    void write_to_file(const char* bytes, std::size_t length);

    std::FILE* stream_ = nullptr;
    std::vector<char> pending_;       // text not yet handed over; its size is the piece size
    std::size_t pending_length_ = 0;  // bytes of pending_ in use
    bool failed_ = false;             // a write failed, or there was no file
    std::vector<char> piece_block_;   // a block too long for pending_
};

}  // namespace scene
