#include "scene/scene.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "numeric/numeric.h"
#include "platform/platform.h"

namespace scene {
namespace {

using numeric::divide;
using numeric::from_double;
using numeric::to_double;

// Large enough that the file goes out in few system calls.
constexpr std::size_t hand_over_size = 1 << 16;

// The constant text of a piece block, around the quadric name and the six
// numbers: opening, name, rotate, 3 numbers, translate, 3 numbers, closing,
// with a separator between the numbers of a vector.
constexpr std::string_view block_opening = "   quadric { ";
constexpr std::string_view block_rotate = "\r\n   rotate <";
constexpr std::string_view block_translate = "> translate <";
constexpr std::string_view block_closing = ">\r\n   }\r\n";
constexpr std::string_view separator = " ";
constexpr std::size_t block_constant_length = block_opening.size() + block_rotate.size() +
                                              block_translate.size() + block_closing.size() +
                                              4 * separator.size();
// A zero of either sign as numeric::render_fixed writes it with three decimals.
constexpr std::string_view zero = "0.000";

// The text of `parts` one after the other, made by the compiler.
template <const std::string_view&... parts>
struct joined {
    static constexpr std::size_t size = (parts.size() + ...);
    static constexpr std::array<char, size> bytes = [] {
        std::array<char, size> out{};
        std::size_t at = 0;
        for (const std::string_view part : {parts...}) {
            for (const char c : part) {
                out[at++] = c;
            }
        }
        return out;
    }();
    static constexpr std::string_view text{bytes.data(), size};
};

// The runs of constant text around Y's angle and position in a block whose
// other four components are zero, as every block of a twist is.
using turned_opening = joined<block_rotate, zero, separator>;
using turned_middle = joined<separator, zero, block_translate, zero, separator>;
using turned_closing = joined<separator, zero, block_closing>;

// Writes all of `bytes` to a descriptor, going on after a write cut short or
// interrupted by a signal; false at the first failure.
bool write_all(int descriptor, const char* bytes, std::size_t length) {
    while (length > 0) {
        const std::ptrdiff_t written = platform::write_some(descriptor, bytes, length);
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

char* append(char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
}

char* append_number(char* to, double value) {
    return to + numeric::render_fixed(value, 3, to);
}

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
char* format_block(char* block, const std::string& quadric_name, const twist::rotation_angles& r,
                   const twist::translation_offsets& t) {
    char* end = append(block, block_opening);
    end = append(end, quadric_name);
    if (all_zero(r.rx, r.rz, t.tx, t.tz)) {
        end = append(end, turned_opening::text);
        end = append_number(end, r.ry);
        end = append(end, turned_middle::text);
        end = append_number(end, t.ty);
        return append(end, turned_closing::text);
    }
    end = append(end, block_rotate);
    end = append_number(end, r.rx);
    end = append(end, separator);
    end = append_number(end, r.ry);
    end = append(end, separator);
    end = append_number(end, r.rz);
    end = append(end, block_translate);
    end = append_number(end, t.tx);
    end = append(end, separator);
    end = append_number(end, t.ty);
    end = append(end, separator);
    end = append_number(end, t.tz);
    return append(end, block_closing);
}

// Room for one block with the name and the longest numbers.
std::size_t block_size_for(const std::string& quadric_name) {
    return block_constant_length + quadric_name.size() + 6 * numeric::max_rendered_length;
}

}  // namespace

std::FILE* create_file(const std::string& file_name) {
    return platform::create_file(file_name);
}

// Until open() hands it a file, every write counts as failed.
scene_writer::scene_writer(const std::string& quadric_name)
    : pending_(hand_over_size), failed_(true) {
    const std::size_t longest = block_size_for(quadric_name);
    if (longest > pending_.size()) {
        piece_block_.resize(longest);
    }
}

scene_writer::~scene_writer() {
    if (stream_ != nullptr) {
        hand_over();
        std::fclose(stream_);
    }
}

bool scene_writer::open(std::FILE* stream) {
    if (stream == nullptr || stream_ != nullptr) {
        return false;
    }
    stream_ = stream;
    pending_length_ = 0;
    failed_ = false;
    return true;
}

// Once a write failed nothing more is written, so the file keeps an exact
// beginning of its text. A file is written through its descriptor: the C
// library's stream goes on with the rest of a call after a failed write
// (glibc writes it byte by byte), which could leave a gap followed by later
// bytes. A stream in memory has no descriptor and takes fwrite.
void scene_writer::write_to_file(const char* bytes, std::size_t length) {
    if (failed_ || length == 0) {
        return;
    }
    const int descriptor = platform::descriptor_of(stream_);
    const bool written = descriptor >= 0 ? write_all(descriptor, bytes, length)
                                         : std::fwrite(bytes, 1, length, stream_) == length;
    if (!written) {
        failed_ = true;
    }
}

void scene_writer::hand_over() {
    write_to_file(pending_.data(), pending_length_);
    pending_length_ = 0;
}

void scene_writer::put(std::string_view text) {
    if (pending_length_ + text.size() > pending_.size()) {
        hand_over();
    }
    if (text.size() > pending_.size()) {
        write_to_file(text.data(), text.size());
        return;
    }
    std::memcpy(pending_.data() + pending_length_, text.data(), text.size());
    pending_length_ += text.size();
}

void scene_writer::put_number(double value, int decimals) {
    char digits[numeric::max_rendered_length];
    put(std::string_view(digits, numeric::render_fixed(value, decimals, digits)));
}

void scene_writer::put_integer(std::int32_t value) {
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
    put(std::string_view(digits, static_cast<std::size_t>(end.ptr - digits)));
}

void scene_writer::write_header(const twist::twist_job& job, const std::string& file_name,
                                const std::string& union_name, const std::string& quadric_name) {
    put("/* File : ");
    put(file_name);
    put("  Union Name : ");
    put(union_name);
    put(" */\r\n");
    put("/* This data file created by KORVELAN for the POVRAY ray tracer. */\r\n");
    put("/* NOTE: Change quadric '");
    put(quadric_name);
    put("' to change the look of '");
    put(union_name);
    put("' */\r\n");
    put("/* See VRILLET docs for more details.*/\r\n\r\n");
    // The piece shape, scaled along X by a quarter of the length.
    const double scale = to_double(divide(from_double(job.length), from_double(4.0)));
    put("#declare ");
    put(quadric_name);
    put(" = quadric { Sphere scale < ");
    put_number(scale, 2);
    put(" 1.0 1.0 > }\r\n");
    put("\r\n/* Vrillet ");
    put(union_name);
    put(" Length=");
    put_number(job.length, 3);
    put(" Number pieces=");
    put_integer(job.pieces);
    put(" Number twists=");
    put_number(job.twists, 3);
    put(" */\r\n");
    put("#declare ");
    put(union_name);
    put(" = object { \r\n union {\r\n");
}

bool scene_writer::write_piece(const std::string& quadric_name,
                               const twist::rotation_angles& rotation,
                               const twist::translation_offsets& translation) {
    // Room for the name and the longest numbers, so no number can overrun it.
    const std::size_t longest = block_size_for(quadric_name);
    if (longest <= pending_.size()) {
        // Formatted straight into the text not yet handed over, so a block
        // is never copied in memory.
        if (pending_length_ + longest > pending_.size()) {
            hand_over();
        }
        char* const block = pending_.data() + pending_length_;
        pending_length_ += static_cast<std::size_t>(
            format_block(block, quadric_name, rotation, translation) - block);
        return !failed_;
    }
    // A name longer than the hand-over buffer: the block is formatted apart,
    // in a buffer grown once per run, and handed over whole.
    if (piece_block_.size() < longest) {
        piece_block_.resize(longest);
    }
    char* const block = piece_block_.data();
    char* const end = format_block(block, quadric_name, rotation, translation);
    put(std::string_view(block, static_cast<std::size_t>(end - block)));
    return !failed_;
}

void scene_writer::write_trailer(const std::string& file_name, const std::string& union_name) {
    put(" }\r\n texture { color red 0.9 green 0.1 blue 0.1}\r\n}\r\n");
    put("/* End_File : ");
    put(file_name);
    put("  End_Union Name : ");
    put(union_name);
    put(" */\r\n");
}

bool scene_writer::close() {
    if (stream_ == nullptr) {
        return false;
    }
    hand_over();
    const bool written = !failed_ && std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    failed_ = true;  // nothing more can be written
    return written && closed;
}

}  // namespace scene
