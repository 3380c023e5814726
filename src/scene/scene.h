// The scene file writer: the text of the file that declares the piece shape
// and the union of all pieces, in the scene language of the first POV-Ray
// versions. Every line of the file ends in CR LF on every platform, and the
// numbers are rendered by numeric::render_fixed, never by the C library.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "twist/twist.h"

namespace scene {

// The scene file while it is being written: the stream, opened in binary mode
// so the file holds exactly the bytes written; the text not yet handed to it,
// which goes out in large pieces and into which write_piece formats each
// block; and, for a name too long for that, a buffer of its own for the
// block. Works over any stream;
// a stream over a file is written through its descriptor. After the first
// failed write nothing more goes to the file, so it holds an exact beginning
// of its text.
struct scene_file {
    // Takes over `opened` (nullptr: no file).
    explicit scene_file(std::FILE* opened);
    // Gets all the memory for writing blocks that name `quadric_name`, before
    // any file exists (std::bad_alloc when there is not enough); the caller
    // sets `stream` afterwards.
    explicit scene_file(const std::string& quadric_name);
    scene_file(const scene_file&) = delete;
    scene_file& operator=(const scene_file&) = delete;
    // Closes a stream that close_scene_file did not, after a failure,
    // handing over what is pending first.
    ~scene_file();

    std::FILE* stream;
    std::vector<char> pending;       // its capacity is the size of the pieces handed over
    std::size_t pending_length = 0;  // bytes of `pending` in use
    bool failed = false;             // a write to the stream failed
    std::vector<char> piece_block;
};

// Creates the file of that name, or empties an existing one, for writing in
// binary mode. Returns nullptr when it cannot be opened (missing folder, a
// folder's name, no permission).
std::FILE* create_file(const std::string& file_name);

// Writes the comment header, the piece shape declaration and the opening of
// the union, taking length, pieces and twists from the job:
//   /* File : twist.pov  Union Name : Macaroni */
//   ...
//   #declare Part = quadric { Sphere scale < 5.00 1.0 1.0 > }
//   ...
//   #declare Macaroni = object {
//    union {
// A failing write shows in close_scene_file.
void write_header(scene_file& out, const twist::twist_job& job, const std::string& file_name,
                  const std::string& union_name, const std::string& quadric_name);

// Formats one piece block in memory and hands it on whole:
//      quadric { Part
//      rotate <0.000 7.347 0.000> translate <0.000 0.408 0.000>
//      }
// Every component must be finite. Returns false once a write to the file
// failed, this block's or an earlier one's.
bool write_piece(scene_file& out, const std::string& quadric_name, double rx, double ry, double rz,
                 double tx, double ty, double tz);

// Writes the end of the union, its texture and the closing comment. A failing
// write shows in close_scene_file.
void write_trailer(scene_file& out, const std::string& file_name, const std::string& union_name);

// Writes out what is buffered and closes the file. Returns true only when
// every write since create_file, the final flush and the close succeeded.
bool close_scene_file(scene_file& out);

}  // namespace scene
