#include "scene/scene.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "numeric/numeric.h"

namespace scene {
namespace {

using numeric::divide;
using numeric::from_double;
using numeric::to_double;

// Large enough that the file goes out in few system calls.
constexpr std::size_t hand_over_size = 1 << 16;

// The fixed text of a piece block around the quadric name and the six numbers.
constexpr std::string_view block_opening = "   quadric { ";
constexpr std::string_view block_rotate = "\r\n   rotate <";
constexpr std::string_view block_translate = "> translate <";
constexpr std::string_view block_closing = ">\r\n   }\r\n";
constexpr std::size_t block_fixed_length =
    block_opening.size() + block_rotate.size() + block_translate.size() + block_closing.size() + 4;

// The descriptor of a stream over a file; -1 for a stream in memory.
int descriptor_of(std::FILE* stream) {
#ifdef _WIN32
    return _fileno(stream);
#else
    return fileno(stream);
#endif
}

// Writes all of `bytes` to a descriptor, going on after a write cut short or
// interrupted by a signal; false at the first failure.
bool write_all(int descriptor, const char* bytes, std::size_t length) {
    while (length > 0) {
#ifdef _WIN32
        const unsigned int chunk =
            length < (1u << 30) ? static_cast<unsigned int>(length) : 1u << 30;
        const int written = _write(descriptor, bytes, chunk);
#else
        const ssize_t written = write(descriptor, bytes, length);
#endif
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        bytes += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

// Once a write failed nothing more is written, so the file keeps an exact
// beginning of its text. A file is written through its descriptor: the C
// library's stream goes on with the rest of a call after a failed write
// (glibc writes it byte by byte), which could leave a gap followed by later
// bytes. A stream in memory has no descriptor and takes fwrite.
void write_to_stream(scene_file& out, const char* bytes, std::size_t length) {
    if (out.failed || length == 0) {
        return;
    }
    const int descriptor = descriptor_of(out.stream);
    const bool written = descriptor >= 0 ? write_all(descriptor, bytes, length)
                                         : std::fwrite(bytes, 1, length, out.stream) == length;
    if (!written) {
        out.failed = true;
    }
}

void hand_over(scene_file& out) {
    write_to_stream(out, out.pending.data(), out.pending_length);
    out.pending_length = 0;
}

void put(scene_file& out, std::string_view text) {
    if (out.pending_length + text.size() > out.pending.size()) {
        hand_over(out);
    }
    if (text.size() > out.pending.size()) {
        write_to_stream(out, text.data(), text.size());
        return;
    }
    std::memcpy(out.pending.data() + out.pending_length, text.data(), text.size());
    out.pending_length += text.size();
}

void put_number(scene_file& out, double value, int decimals) {
    char digits[numeric::max_rendered_length];
    put(out, std::string_view(digits, numeric::render_fixed(value, decimals, digits)));
}

void put_integer(scene_file& out, std::int32_t value) {
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    put(out, std::string_view(digits, end.ptr - digits));
}

char* append(char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

char* append_number(char* to, double value) {
    return to + numeric::render_fixed(value, 3, to);
}

// Rows 5 and 6: one line, the piece shape scaled along X by a quarter of the length.
void write_quadric_declaration(scene_file& out, const twist::twist_job& job,
                               const std::string& quadric_name) {
    const double scale = to_double(divide(from_double(job.length), from_double(4.0)));
    put(out, "#declare ");
    put(out, quadric_name);
    put(out, " = quadric { Sphere scale < ");
    put_number(out, scale, 2);
    put(out, " 1.0 1.0 > }\r\n");
}

// The text around Y's angle and position in a block whose other four
// components are zero, as every block of a twist is: each run of constant
// text goes in at once.
constexpr std::string_view turned_opening = "\r\n   rotate <0.000 ";
constexpr std::string_view turned_middle = " 0.000> translate <0.000 ";
constexpr std::string_view turned_closing = " 0.000>\r\n   }\r\n";

// Whether four numbers are all zero of either sign, from their bits: one
// test instead of four floating-point comparisons.
bool all_zero(double a, double b, double c, double d) {
    std::uint64_t bits[4];
    const double values[4] = {a, b, c, d};
    std::memcpy(bits, values, sizeof bits);
    return ((bits[0] | bits[1] | bits[2] | bits[3]) << 1) == 0;
}

// Formats one piece block at `block`, which has room for
// block_size_for(quadric_name) bytes; returns the end of the block.
char* format_block(char* block, const std::string& quadric_name, double rx, double ry, double rz,
                   double tx, double ty, double tz) {
    char* end = append(block, block_opening);
    end = append(end, quadric_name);
    if (all_zero(rx, rz, tx, tz)) {
        end = append(end, turned_opening);
        end += numeric::render_fixed(ry, 3, end);
        end = append(end, turned_middle);
        end += numeric::render_fixed(ty, 3, end);
        return append(end, turned_closing);
    }
    end = append(end, block_rotate);
    end = append_number(end, rx);
    *end++ = ' ';
    end = append_number(end, ry);
    *end++ = ' ';
    end = append_number(end, rz);
    end = append(end, block_translate);
    end = append_number(end, tx);
    *end++ = ' ';
    end = append_number(end, ty);
    *end++ = ' ';
    end = append_number(end, tz);
    return append(end, block_closing);
}

// Room for one block with the name and the longest numbers.
std::size_t block_size_for(const std::string& quadric_name) {
    return block_fixed_length + quadric_name.size() + 6 * numeric::max_rendered_length;
}

}  // namespace

scene_file::scene_file(std::FILE* opened) : stream(opened) {
    if (stream != nullptr) {
        pending.resize(hand_over_size);
    }
}

scene_file::scene_file(const std::string& quadric_name) : stream(nullptr), pending(hand_over_size) {
    const std::size_t longest = block_size_for(quadric_name);
    if (longest > pending.size()) {
        piece_block.resize(longest);
    }
}

scene_file::~scene_file() {
    if (stream != nullptr) {
        hand_over(*this);
        std::fclose(stream);
    }
}

std::FILE* create_file(const std::string& file_name) {
    return std::fopen(file_name.c_str(), "wb");
}

void write_header(scene_file& out, const twist::twist_job& job, const std::string& file_name,
                  const std::string& union_name, const std::string& quadric_name) {
    put(out, "/* File : ");
    put(out, file_name);
    put(out, "  Union Name : ");
    put(out, union_name);
    put(out, " */\r\n");
    put(out, "/* This data file created by KORVELAN for the POVRAY ray tracer. */\r\n");
    put(out, "/* NOTE: Change quadric '");
    put(out, quadric_name);
    put(out, "' to change the look of '");
    put(out, union_name);
    put(out, "' */\r\n");
    put(out, "/* See VRILLET docs for more details.*/\r\n\r\n");
    write_quadric_declaration(out, job, quadric_name);
    put(out, "\r\n/* Vrillet ");
    put(out, union_name);
    put(out, " Length=");
    put_number(out, job.length, 3);
    put(out, " Number pieces=");
    put_integer(out, job.pieces);
    put(out, " Number twists=");
    put_number(out, job.twists, 3);
    put(out, " */\r\n");
    put(out, "#declare ");
    put(out, union_name);
    put(out, " = object { \r\n union {\r\n");
}

bool write_piece(scene_file& out, const std::string& quadric_name, double rx, double ry, double rz,
                 double tx, double ty, double tz) {
    // Room for the name and the longest numbers, so no number can overrun it.
    const std::size_t longest = block_size_for(quadric_name);
    if (longest <= out.pending.size()) {
        // Formatted straight into the text not yet handed over, so a block
        // is never copied in memory.
        if (out.pending_length + longest > out.pending.size()) {
            hand_over(out);
        }
        char* const block = out.pending.data() + out.pending_length;
        out.pending_length += static_cast<std::size_t>(
            format_block(block, quadric_name, rx, ry, rz, tx, ty, tz) - block);
        return !out.failed;
    }
    // A name longer than the hand-over buffer: the block is formatted apart,
    // in a buffer grown once per run, and handed over whole.
    if (out.piece_block.size() < longest) {
        out.piece_block.resize(longest);
    }
    char* const block = out.piece_block.data();
    char* const end = format_block(block, quadric_name, rx, ry, rz, tx, ty, tz);
    put(out, std::string_view(block, static_cast<std::size_t>(end - block)));
    return !out.failed;
}

void write_trailer(scene_file& out, const std::string& file_name, const std::string& union_name) {
    put(out, " }\r\n texture { color red 0.9 green 0.1 blue 0.1}\r\n}\r\n");
    put(out, "/* End_File : ");
    put(out, file_name);
    put(out, "  End_Union Name : ");
    put(out, union_name);
    put(out, " */\r\n");
}

bool close_scene_file(scene_file& out) {
    hand_over(out);
    const bool written =
        !out.failed && std::fflush(out.stream) == 0 && std::ferror(out.stream) == 0;
    const bool closed = std::fclose(out.stream) == 0;
    out.stream = nullptr;
    return written && closed;
}

}  // namespace scene
