#include "scene/scene.h"

#include <algorithm>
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

// A file opened by platform::create_file, written through its descriptor:
// a write cut short or interrupted by a signal is continued, and the first
// failure is the last write, so the file never gets later bytes after a gap.
class file_sink final : public sink {
  public:
    file_sink() = default;
    file_sink(const file_sink&) = delete;
    file_sink& operator=(const file_sink&) = delete;
    ~file_sink() override { close(); }

    bool open(const std::string& file_name, const std::function<void()>& waiting) {
        descriptor_ = platform::create_file(file_name, waiting);
        return descriptor_ >= 0;
    }

    bool write(const char* bytes, std::size_t length) override {
        while (length > 0) {
            const std::ptrdiff_t written = platform::write_some(descriptor_, bytes, length);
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

    bool close() override {
        if (descriptor_ < 0) {
            return false;
        }
        const bool closed = platform::close_file(descriptor_);
        descriptor_ = -1;
        return closed;
    }

  private:
    int descriptor_ = -1;
};

}  // namespace

double shape_scale(const twist::twist_job& job) {
    return to_double(divide(from_double(job.length), from_double(4.0)));
}

std::unique_ptr<sink> create_file(const std::string& file_name,
                                  const std::function<void()>& waiting) {
    // The sink's memory first: once the file is emptied nothing is allocated.
    auto file = std::make_unique<file_sink>();
    if (!file->open(file_name, waiting)) {
        return nullptr;
    }
    return file;
}

std::unique_ptr<sink> create_file(const std::string& file_name) {
    return create_file(file_name, nullptr);
}

bool memory_sink::write(const char* bytes, std::size_t length) {
    bytes_.append(bytes, length);
    return true;
}

// Until open() hands it a file, every write counts as failed. The pending
// text has room for at least one block, so a block is always formatted in
// place.
scene_writer::scene_writer(const twist::twist_job& job)
    : job_(job),
      block_size_(block_size_for(job.quadric_name)),
      pending_(std::max(hand_over_size, block_size_)) {}

scene_writer::~scene_writer() {
    if (file_ != nullptr) {
        hand_over();
        file_->close();
    }
}

bool scene_writer::open(std::unique_ptr<sink> file) {
    if (file == nullptr || file_ != nullptr) {
        return false;
    }
    file_ = std::move(file);
    pending_length_ = 0;
    failed_ = false;
    return true;
}

// Once a write failed nothing more is handed over, so the file keeps an
// exact beginning of its text.
void scene_writer::hand_over() {
    if (!failed_ && pending_length_ > 0 && !file_->write(pending_.data(), pending_length_)) {
        failed_ = true;
    }
    pending_length_ = 0;
}

// Text longer than the room left fills it and goes out in pieces.
void scene_writer::put(std::string_view text) {
    while (text.size() > pending_.size() - pending_length_) {
        const std::size_t room = pending_.size() - pending_length_;
        std::memcpy(pending_.data() + pending_length_, text.data(), room);
        pending_length_ += room;
        text.remove_prefix(room);
        hand_over();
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

void scene_writer::write_header() {
    const std::string& union_name = job_.union_name;
    const std::string& quadric_name = job_.quadric_name;
    put("/* File : ");
    put(job_.file_name);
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
    put("#declare ");
    put(quadric_name);
    put(" = quadric { Sphere scale < ");
    put_number(shape_scale(job_), 2);
    put(" 1.0 1.0 > }\r\n");
    put("\r\n/* Vrillet ");
    put(union_name);
    put(" Length=");
    put_number(job_.length, 3);
    put(" Number pieces=");
    put_integer(job_.pieces);
    put(" Number twists=");
    put_number(job_.twists, 3);
    put(" */\r\n");
    put("#declare ");
    put(union_name);
    put(" = object { \r\n union {\r\n");
}

bool scene_writer::write_piece(const twist::rotation_angles& rotation,
                               const twist::translation_offsets& translation) {
    // Formatted straight into the text not yet handed over, so a block is
    // never copied in memory; the room for the longest block means no
    // number can overrun it.
    if (pending_length_ + block_size_ > pending_.size()) {
        hand_over();
    }
    char* const block = pending_.data() + pending_length_;
    pending_length_ += static_cast<std::size_t>(
        format_block(block, job_.quadric_name, rotation, translation) - block);
    return !failed_;
}

void scene_writer::write_trailer() {
    put(" }\r\n texture { color red 0.9 green 0.1 blue 0.1}\r\n}\r\n");
    put("/* End_File : ");
    put(job_.file_name);
    put("  End_Union Name : ");
    put(job_.union_name);
    put(" */\r\n");
}

bool scene_writer::close() {
    if (file_ == nullptr) {
        return false;
    }
    hand_over();
    const bool written = !failed_;
    const bool closed = file_->close();
    file_.reset();
    failed_ = true;  // nothing more can be written
    return written && closed;
}

}  // namespace scene
