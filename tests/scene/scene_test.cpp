// The scene file writer: every row byte for byte, CR LF line ends, long
// names and long numbers, and failing writes.
#include "scene/scene.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <string>

#include "numeric/numeric.h"
#include "twist/twist.h"

// Every allocation of the program counted, for the check that the writer
// takes its memory before the file. Out of line, so the compiler does not
// pair a new-expression with the free() inside.
long allocations = 0;

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

twist::twist_job job_of(double length, std::int32_t pieces, double twists) {
    twist::twist_job job;
    job.length = length;
    job.pieces = pieces;
    job.twists = twists;
    twist::apply_defaults(job);
    return job;
}

// A scene file in a temporary file of its own, read back whole once closed.
class SceneText : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "scene_test_XXXXXX";
        const int descriptor = mkstemp(pattern.data());
        ASSERT_GE(descriptor, 0);
        close(descriptor);
        path_ = pattern;
        stream_ = scene::create_file(path_);
        ASSERT_NE(stream_, nullptr);
    }
    void TearDown() override { std::remove(path_.c_str()); }

    // Closes the scene file and returns everything it wrote.
    std::string finish(scene::scene_writer& out) {
        EXPECT_TRUE(out.close());
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string path_;
    std::FILE* stream_ = nullptr;
};

TEST_F(SceneText, HeaderOfTheDefaultJob) {
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream_));
    const twist::twist_job job = job_of(0, 0, 0);
    out.write_header(job, job.file_name, job.union_name, job.quadric_name);
    EXPECT_EQ(finish(out),
              "/* File : twist.pov  Union Name : Macaroni */\r\n"
              "/* This data file created by KORVELAN for the POVRAY ray tracer. */\r\n"
              "/* NOTE: Change quadric 'Part' to change the look of 'Macaroni' */\r\n"
              "/* See VRILLET docs for more details.*/\r\n"
              "\r\n"
              "#declare Part = quadric { Sphere scale < 5.00 1.0 1.0 > }\r\n"
              "\r\n"
              "/* Vrillet Macaroni Length=20.000 Number pieces=50 Number twists=1.000 */\r\n"
              "#declare Macaroni = object { \r\n"
              " union {\r\n");
}

// The numbers of rows 6 and 7: the scale is length / 4 in the extended
// format, every number rounded by the file's own rule, pieces as an integer.
struct header_numbers {
    const char* name;
    double length;
    std::int32_t pieces;
    double twists;
    const char* scale_line;
    const char* comment_line;
};

void PrintTo(const header_numbers& c, std::ostream* os) {
    *os << c.name;
}

class HeaderNumbers : public SceneText, public testing::WithParamInterface<header_numbers> {};

TEST_P(HeaderNumbers, Rows6And7) {
    const header_numbers& c = GetParam();
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream_));
    out.write_header(job_of(c.length, c.pieces, c.twists), "f", "U", "Q");
    const std::string written = finish(out);
    EXPECT_NE(written.find(std::string("#declare Q = quadric { Sphere ") + c.scale_line + "\r\n"),
              std::string::npos)
        << written;
    EXPECT_NE(written.find(std::string("\r\n\r\n/* Vrillet U ") + c.comment_line + " */\r\n"),
              std::string::npos)
        << written;
}

INSTANTIATE_TEST_SUITE_P(
    Scene, HeaderNumbers,
    testing::Values(
        // 2.5 / 4 = 0.625 rounds half up, unlike the C library's 0.62.
        header_numbers{"HalfUpScale", 2.5, 50, 1, "scale < 0.63 1.0 1.0 > }",
                       "Length=2.500 Number pieces=50 Number twists=1.000"},
        header_numbers{"NegativeLength", -10, 50, 1, "scale < -2.50 1.0 1.0 > }",
                       "Length=-10.000 Number pieces=50 Number twists=1.000"},
        // 1.0005 lies just below the half in binary, but 16 digits round up.
        header_numbers{"LengthRoundedFromSixteenDigits", 1.0005, 50, 1, "scale < 0.25 1.0 1.0 > }",
                       "Length=1.001 Number pieces=50 Number twists=1.000"},
        header_numbers{"NegativePieces", -4, -5, -0.5, "scale < -1.00 1.0 1.0 > }",
                       "Length=-4.000 Number pieces=-5 Number twists=-0.500"},
        header_numbers{"LargestCount", 20, 32767, 1e6, "scale < 5.00 1.0 1.0 > }",
                       "Length=20.000 Number pieces=32767 Number twists=1000000.000"},
        header_numbers{"MostNegativeCount", -20, -32768, 1, "scale < -5.00 1.0 1.0 > }",
                       "Length=-20.000 Number pieces=-32768 Number twists=1.000"}),
    [](const testing::TestParamInfo<header_numbers>& info) { return info.param.name; });

TEST_F(SceneText, PieceBlocks) {
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream_));
    ASSERT_TRUE(out.write_piece("Part", {0, 7.346938775510204, 0}, {0, 0.40816326530612246, 0}));
    // Negative values keep their sign even when every digit is 0; -0 has none.
    ASSERT_TRUE(out.write_piece("my part", {-0.0, -7.346938775510204, -0.0004}, {0, 0.0625, 0}));
    EXPECT_EQ(finish(out),
              "   quadric { Part\r\n"
              "   rotate <0.000 7.347 0.000> translate <0.000 0.408 0.000>\r\n"
              "   }\r\n"
              "   quadric { my part\r\n"
              "   rotate <0.000 -7.347 -0.000> translate <0.000 0.063 0.000>\r\n"
              "   }\r\n");
}

// A name far beyond the old 79 characters, longer than the pieces in which
// the text goes out, with the longest numbers a double has: the block is
// written whole, and no buffer is overrun (the sanitizer build checks that).
TEST_F(SceneText, LongNameAndLargestNumbers) {
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream_));
    const std::string name(100000, 'q');
    const double big = -std::numeric_limits<double>::max();
    ASSERT_TRUE(out.write_piece(name, {big, big, big}, {big, big, big}));
    ASSERT_TRUE(out.write_piece("P", {1, 2, 3}, {4, 5, 6}));
    const std::string number = numeric::render_fixed(big, 3);
    ASSERT_EQ(number.size(), 1 + 309 + 1 + 3u);
    const std::string numbers = number + ' ' + number + ' ' + number;
    EXPECT_EQ(finish(out), "   quadric { " + name + "\r\n   rotate <" + numbers + "> translate <" +
                               numbers + ">\r\n   }\r\n" +
                               "   quadric { P\r\n"
                               "   rotate <1.000 2.000 3.000> translate <4.000 5.000 6.000>\r\n"
                               "   }\r\n");
}

TEST_F(SceneText, Trailer) {
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream_));
    out.write_trailer("dir/x.pov", "Macaroni");
    EXPECT_EQ(finish(out),
              " }\r\n"
              " texture { color red 0.9 green 0.1 blue 0.1}\r\n"
              "}\r\n"
              "/* End_File : dir/x.pov  End_Union Name : Macaroni */\r\n");
}

// Names are written as typed, blanks and all, in rows 1, 3, 5, 8, 9 and 11.
TEST_F(SceneText, NamesUnchanged) {
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream_));
    const twist::twist_job job = job_of(-1, 2, 1);
    out.write_header(job, " a b.pov ", "my union", "my part");
    out.write_trailer(" a b.pov ", "my union");
    const std::string text = finish(out);
    EXPECT_EQ(text.find("/* File :  a b.pov   Union Name : my union */\r\n"), 0u);
    EXPECT_NE(text.find("/* NOTE: Change quadric 'my part' to change the look of 'my union' */"),
              std::string::npos);
    EXPECT_NE(text.find("#declare my part = quadric { Sphere "), std::string::npos);
    EXPECT_NE(text.find("#declare my union = object { \r\n"), std::string::npos);
    EXPECT_NE(text.find("/* End_File :  a b.pov   End_Union Name : my union */\r\n"),
              std::string::npos);
}

TEST(SceneFile, CannotBeCreated) {
    EXPECT_EQ(scene::create_file("no such folder/x.pov"), nullptr);
    EXPECT_EQ(scene::create_file("."), nullptr);
}

// /dev/full accepts the open and fails every write that reaches it.
TEST(SceneFile, FullDeviceFailsAtTheClose) {
    std::FILE* stream = scene::create_file("/dev/full");
    if (stream == nullptr) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream));
    const twist::twist_job job = job_of(0, 0, 0);
    out.write_header(job, job.file_name, job.union_name, job.quadric_name);
    // A small file stays in the stream's buffer: the failure shows at the close.
    ASSERT_TRUE(out.write_piece("Part", {0, 0, 0}, {0, 0, 0}));
    out.write_trailer(job.file_name, job.union_name);
    EXPECT_FALSE(out.close());
    EXPECT_FALSE(out.is_open());
}

TEST(SceneFile, FullDeviceFailsAPieceOnceTheBufferGoesOut) {
    std::FILE* stream = scene::create_file("/dev/full");
    if (stream == nullptr) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream));
    int written = 0;
    while (written < 100000 && out.write_piece("Part", {0, 0, 0}, {0, 0, 0})) {
        ++written;
    }
    EXPECT_LT(written, 100000);
    // Once a write failed, later pieces fail too and the close reports it.
    EXPECT_FALSE(out.write_piece("Part", {0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(out.close());
}

// A stream in memory whose `failing_call`-th write fails and whose other
// writes are all taken: it records every write that reaches it.
struct flaky_disk {
    int failing_call = 0;
    int calls = 0;
    int calls_after_failure = 0;
    std::string bytes;

    static ssize_t write(void* cookie, const char* data, std::size_t size) {
        flaky_disk& disk = *static_cast<flaky_disk*>(cookie);
        ++disk.calls;
        if (disk.calls > disk.failing_call) {
            ++disk.calls_after_failure;
        }
        if (disk.calls == disk.failing_call) {
            errno = EIO;
            return -1;
        }
        disk.bytes.append(data, size);
        return static_cast<ssize_t>(size);
    }

    std::FILE* open() {
        cookie_io_functions_t io = {};
        io.write = flaky_disk::write;
        return fopencookie(this, "w", io);
    }
};

// After the first failed write nothing more is handed to the stream, at the
// close neither: the stream gets no chance to add bytes after a gap.
TEST(SceneFile, NothingWrittenAfterAFailedWrite) {
    flaky_disk disk;
    disk.failing_call = 2;
    std::FILE* stream = disk.open();
    ASSERT_NE(stream, nullptr);
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream));
    int written = 0;
    while (written < 10000 && out.write_piece("Part", {0, 0, 0}, {0, 0, 0})) {
        ++written;
    }
    ASSERT_LT(written, 10000) << "no write failed";
    for (int i = 0; i < 2000; ++i) {
        EXPECT_FALSE(out.write_piece("Part", {0, 0, 0}, {0, 0, 0}));
    }
    out.write_trailer("f", "U");
    EXPECT_FALSE(out.close());
    EXPECT_EQ(disk.calls_after_failure, 0);
}

// A file is written through its descriptor: a failed write there is the
// last one, and what the file holds is the text up to it.
TEST(SceneFile, FileWrittenThroughItsDescriptor) {
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    const int descriptor = fileno(stream);
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(stream));
    out.write_trailer("f", "U");
    // Nothing is in the stream's own buffer: the text is in the file at once.
    out.write_piece(std::string(70000, 'q'), {0, 0, 0}, {0, 0, 0});
    struct stat status = {};
    ASSERT_EQ(fstat(descriptor, &status), 0);
    EXPECT_GE(status.st_size, 70000);
    EXPECT_TRUE(out.close());
}

// All the memory for the blocks of a name is taken before a file exists:
// once the writer is made, opening the file and writing its blocks allocates
// nothing, for a block that fits the hand-over buffer and for a longer name.
TEST(SceneFile, MemoryTakenBeforeTheFile) {
    for (const std::size_t length : {5000u, 70000u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'q');
        std::FILE* stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        scene::scene_writer out(name);
        const double big = -std::numeric_limits<double>::max();
        const long before = allocations;
        ASSERT_TRUE(out.open(stream));
        ASSERT_TRUE(out.write_piece(name, {big, big, big}, {big, big, big}));
        ASSERT_TRUE(out.write_piece(name, {big, big, big}, {big, big, big}));
        EXPECT_EQ(allocations, before);
        EXPECT_TRUE(out.close());
    }
}

// A writer that was given no file (its opening failed) writes nothing and
// fails every write, from the first block on, without touching a stream.
TEST(SceneFile, WriterWithoutAFile) {
    scene::scene_writer out("Part");
    EXPECT_FALSE(out.open(nullptr));
    EXPECT_FALSE(out.is_open());
    out.write_header(job_of(0, 0, 0), "f", "U", "Part");
    for (int i = 0; i < 2000; ++i) {
        ASSERT_FALSE(out.write_piece("Part", {0, 7.3, 0}, {0, 0.4, 0}));
    }
    out.write_trailer("f", "U");
    EXPECT_FALSE(out.close());
}

// A writer takes one file: a second stream stays the caller's (a writer that
// took it would close it twice), and a closed writer writes no more.
TEST(SceneFile, ClosedWriterStaysClosed) {
    std::FILE* first = std::tmpfile();
    std::FILE* second = std::tmpfile();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    scene::scene_writer out("Part");
    ASSERT_TRUE(out.open(first));
    EXPECT_FALSE(out.open(second));
    EXPECT_EQ(std::fclose(second), 0);
    EXPECT_TRUE(out.close());
    EXPECT_FALSE(out.write_piece("Part", {0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(out.close());
}

// A memory stream handed in by a caller is written like a file: the writer
// buffers by itself and leaves the stream's buffering alone (a buffer of its
// own set with setvbuf breaks a memory stream: a crash in the first write).
TEST(SceneFile, WritesThroughAMemoryStream) {
    char* bytes = nullptr;
    std::size_t size = 0;
    std::FILE* memory = open_memstream(&bytes, &size);
    ASSERT_NE(memory, nullptr);
    {
        scene::scene_writer out("Part");
        ASSERT_TRUE(out.open(memory));
        out.write_trailer("f", "U");
        EXPECT_TRUE(out.close());
    }
    EXPECT_EQ(std::string(bytes, size),
              " }\r\n texture { color red 0.9 green 0.1 blue 0.1}\r\n}\r\n"
              "/* End_File : f  End_Union Name : U */\r\n");
    std::free(bytes);
}

}  // namespace
