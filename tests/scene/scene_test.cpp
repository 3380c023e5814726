// The scene file writer: every row byte for byte, CR LF line ends, the
// longest names and numbers, failing writes and closes, and the file opened
// by name.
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
#include <memory>
#include <new>
#include <string>

#include "numeric/numeric.h"
#include "twist/twist.h"

// Every allocation of the program counted, for the checks that the writer
// and the file creator take their memory before the file; while
// `refuse_allocations` is set, every allocation fails. Out of line, so the
// compiler does not pair a new-expression with the free() inside.
long allocations = 0;
bool refuse_allocations = false;

[[gnu::noinline]] void* operator new(std::size_t size) {
    ++allocations;
    if (refuse_allocations) {
        throw std::bad_alloc();
    }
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

twist::twist_job job_named(const std::string& file_name, const std::string& union_name,
                           const std::string& quadric_name) {
    twist::twist_job job = job_of(0, 0, 0);
    job.file_name = file_name;
    job.union_name = union_name;
    job.quadric_name = quadric_name;
    return job;
}

// A writer whose file is kept in memory, and the text it holds once closed.
class in_memory {
  public:
    explicit in_memory(const twist::twist_job& job) : out(job) {
        EXPECT_TRUE(out.open(std::make_unique<scene::memory_sink>(bytes_)));
    }
    std::string finish() {
        EXPECT_TRUE(out.close());
        return bytes_;
    }
    scene::scene_writer out;

  private:
    std::string bytes_;
};

TEST(SceneText, HeaderOfTheDefaultJob) {
    in_memory file(job_of(0, 0, 0));
    file.out.write_header();
    EXPECT_EQ(file.finish(),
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

class HeaderNumbers : public testing::TestWithParam<header_numbers> {};

TEST_P(HeaderNumbers, Rows6And7) {
    const header_numbers& c = GetParam();
    twist::twist_job job = job_of(c.length, c.pieces, c.twists);
    job.union_name = "U";
    job.quadric_name = "Q";
    in_memory file(job);
    file.out.write_header();
    const std::string written = file.finish();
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

TEST(SceneText, PieceBlocks) {
    in_memory file(job_of(0, 0, 0));
    ASSERT_TRUE(file.out.write_piece({0, 7.346938775510204, 0}, {0, 0.40816326530612246, 0}));
    // Negative values keep their sign even when every digit is 0; -0 has none.
    ASSERT_TRUE(file.out.write_piece({-0.0, -7.346938775510204, -0.0004}, {0, 0.0625, 0}));
    EXPECT_EQ(file.finish(),
              "   quadric { Part\r\n"
              "   rotate <0.000 7.347 0.000> translate <0.000 0.408 0.000>\r\n"
              "   }\r\n"
              "   quadric { Part\r\n"
              "   rotate <0.000 -7.347 -0.000> translate <0.000 0.063 0.000>\r\n"
              "   }\r\n");
}

// The longest block the program writes: a name of the longest answer, 4095
// bytes, with the longest numbers a double has. It is written whole, and no
// buffer is overrun (the sanitizer build checks that).
TEST(SceneText, LongestNameAndLargestNumbers) {
    const std::string name(4095, 'q');
    in_memory file(job_named("f", "U", name));
    const double big = -std::numeric_limits<double>::max();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(file.out.write_piece({big, big, big}, {big, big, big}));
    }
    ASSERT_TRUE(file.out.write_piece({1, 2, 3}, {4, 5, 6}));
    const std::string number = numeric::render_fixed(big, 3);
    ASSERT_EQ(number.size(), 1 + 309 + 1 + 3u);
    const std::string numbers = number + ' ' + number + ' ' + number;
    const std::string largest = "   quadric { " + name + "\r\n   rotate <" + numbers +
                                "> translate <" + numbers + ">\r\n   }\r\n";
    EXPECT_EQ(file.finish(), largest + largest + "   quadric { " + name +
                                 "\r\n"
                                 "   rotate <1.000 2.000 3.000> translate <4.000 5.000 6.000>\r\n"
                                 "   }\r\n");
}

TEST(SceneText, Trailer) {
    in_memory file(job_named("dir/x.pov", "Macaroni", "Part"));
    file.out.write_trailer();
    EXPECT_EQ(file.finish(),
              " }\r\n"
              " texture { color red 0.9 green 0.1 blue 0.1}\r\n"
              "}\r\n"
              "/* End_File : dir/x.pov  End_Union Name : Macaroni */\r\n");
}

// Names are written as typed, blanks and all, in rows 1, 3, 5, 8, 9 and 11
// and in every block.
TEST(SceneText, NamesUnchanged) {
    in_memory file(job_named(" a b.pov ", "my union", "my part"));
    file.out.write_header();
    file.out.write_piece({0, 1, 0}, {0, 2, 0});
    file.out.write_trailer();
    const std::string text = file.finish();
    EXPECT_EQ(text.find("/* File :  a b.pov   Union Name : my union */\r\n"), 0u);
    EXPECT_NE(text.find("/* NOTE: Change quadric 'my part' to change the look of 'my union' */"),
              std::string::npos);
    EXPECT_NE(text.find("#declare my part = quadric { Sphere "), std::string::npos);
    EXPECT_NE(text.find("#declare my union = object { \r\n"), std::string::npos);
    EXPECT_NE(text.find("   quadric { my part\r\n   rotate <0.000 1.000 0.000>"),
              std::string::npos);
    EXPECT_NE(text.find("/* End_File :  a b.pov   End_Union Name : my union */\r\n"),
              std::string::npos);
}

// Text longer than the 64 KiB handed over at a time, as the trailer of a job
// with long names written after many blocks, goes out whole and in order.
TEST(SceneText, TextAcrossHandOvers) {
    const std::string name(4000, 'n');
    in_memory file(job_named(name + ".pov", name, "Part"));
    std::string expected;
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(file.out.write_piece({0, 0, 0}, {0, 0, 0}));
        expected +=
            "   quadric { Part\r\n   rotate <0.000 0.000 0.000> translate <0.000 0.000 "
            "0.000>\r\n   }\r\n";
    }
    file.out.write_trailer();
    expected += " }\r\n texture { color red 0.9 green 0.1 blue 0.1}\r\n}\r\n/* End_File : " + name +
                ".pov  End_Union Name : " + name + " */\r\n";
    EXPECT_EQ(file.finish(), expected);
}

// A sink in memory whose `failing_write`-th write fails (none when 0), and
// whose close fails when `close_fails`; it records every write that reaches it.
class flaky_disk final : public scene::sink {
  public:
    struct record {
        int writes = 0;
        int writes_after_failure = 0;
        int closes = 0;
    };
    flaky_disk(record& seen, int failing_write, bool close_fails)
        : seen_(seen), failing_write_(failing_write), close_fails_(close_fails) {}

    bool write(const char*, std::size_t) override {
        ++seen_.writes;
        if (failing_write_ > 0 && seen_.writes > failing_write_) {
            ++seen_.writes_after_failure;
        }
        return seen_.writes != failing_write_;
    }
    bool close() override {
        ++seen_.closes;
        return !close_fails_;
    }

  private:
    record& seen_;
    int failing_write_;
    bool close_fails_;
};

// After the first failed write nothing more is handed to the file, at the
// close neither: the file gets no later bytes after a gap. The file is
// still ended, once.
TEST(SceneFile, NothingWrittenAfterAFailedWrite) {
    flaky_disk::record seen;
    scene::scene_writer out(job_of(0, 0, 0));
    ASSERT_TRUE(out.open(std::make_unique<flaky_disk>(seen, 2, false)));
    int written = 0;
    while (written < 10000 && out.write_piece({0, 0, 0}, {0, 0, 0})) {
        ++written;
    }
    ASSERT_LT(written, 10000) << "no write failed";
    for (int i = 0; i < 2000; ++i) {
        EXPECT_FALSE(out.write_piece({0, 0, 0}, {0, 0, 0}));
    }
    out.write_trailer();
    EXPECT_FALSE(out.close());
    EXPECT_EQ(seen.writes, 2);
    EXPECT_EQ(seen.writes_after_failure, 0);
    EXPECT_EQ(seen.closes, 1);
}

// Every byte taken, but the close fails (a network file system or a full
// disk can say so only there): the file is not written.
TEST(SceneFile, FailedCloseIsAFailedFile) {
    flaky_disk::record seen;
    scene::scene_writer out(job_of(0, 0, 0));
    ASSERT_TRUE(out.open(std::make_unique<flaky_disk>(seen, 0, true)));
    out.write_header();
    ASSERT_TRUE(out.write_piece({0, 0, 0}, {0, 0, 0}));
    out.write_trailer();
    EXPECT_FALSE(out.close());
    EXPECT_EQ(seen.writes, 1);
    EXPECT_EQ(seen.closes, 1);
}

// A file in a temporary folder of its own.
class SceneFileOnDisk : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "scene_test_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/x.pov";
    }
    void TearDown() override {
        std::remove(path_.c_str());
        std::remove(folder_.c_str());
    }
    std::string read_back() const {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write_old_text(const std::string& text) const {
        std::ofstream(path_, std::ios::binary) << text;
    }

    std::string folder_;
    std::string path_;
};

// A file gets the same bytes as memory, and an existing longer file is
// emptied first: nothing of its old text is left after the new one.
TEST_F(SceneFileOnDisk, SameBytesAsInMemoryOverALongerFile) {
    const twist::twist_job job = job_of(1, 10, 1);
    write_old_text(std::string(1000000, 'x'));
    in_memory memory(job);
    scene::scene_writer out(job);
    ASSERT_TRUE(out.open(scene::create_file(path_)));
    for (scene::scene_writer* writer : {&memory.out, &out}) {
        writer->write_header();
        for (int i = 0; i < 3000; ++i) {
            ASSERT_TRUE(writer->write_piece({0, i * 0.5, 0}, {0, i * 0.25, 0}));
        }
        writer->write_trailer();
    }
    ASSERT_TRUE(out.close());
    EXPECT_EQ(read_back(), memory.finish());
}

// All the memory is taken before the file exists: once the file is opened,
// writing and closing it allocate nothing, also for the longest name.
TEST_F(SceneFileOnDisk, MemoryTakenBeforeTheFile) {
    const double big = -std::numeric_limits<double>::max();
    scene::scene_writer out(job_named("f", "U", std::string(4095, 'q')));
    std::unique_ptr<scene::sink> file = scene::create_file(path_);
    ASSERT_NE(file, nullptr);
    const long before = allocations;
    ASSERT_TRUE(out.open(std::move(file)));
    out.write_header();
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(out.write_piece({big, big, big}, {big, big, big}));
    }
    out.write_trailer();
    EXPECT_TRUE(out.close());
    EXPECT_EQ(allocations, before);
}

// The file creator, too, takes its memory before it opens the file: out of
// memory, an existing file keeps its text.
TEST_F(SceneFileOnDisk, CreatorOutOfMemoryLeavesTheFile) {
    write_old_text("old\n");
    refuse_allocations = true;
    bool refused = false;
    try {
        scene::create_file(path_);
    } catch (const std::bad_alloc&) {
        refused = true;
    }
    refuse_allocations = false;
    EXPECT_TRUE(refused);
    EXPECT_EQ(read_back(), "old\n");
}

TEST(SceneFile, CannotBeCreated) {
    EXPECT_EQ(scene::create_file("no such folder/x.pov"), nullptr);
    EXPECT_EQ(scene::create_file("."), nullptr);
}

// /dev/full accepts the open and fails every write that reaches it.
TEST(SceneFile, FullDeviceFailsAtTheClose) {
    std::unique_ptr<scene::sink> file = scene::create_file("/dev/full");
    if (file == nullptr) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    scene::scene_writer out(job_of(0, 0, 0));
    ASSERT_TRUE(out.open(std::move(file)));
    out.write_header();
    // A small file stays in the writer's pending text: the failure shows at the close.
    ASSERT_TRUE(out.write_piece({0, 0, 0}, {0, 0, 0}));
    out.write_trailer();
    EXPECT_FALSE(out.close());
    EXPECT_FALSE(out.is_open());
}

TEST(SceneFile, FullDeviceFailsAPieceOnceTheBufferGoesOut) {
    std::unique_ptr<scene::sink> file = scene::create_file("/dev/full");
    if (file == nullptr) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    scene::scene_writer out(job_of(0, 0, 0));
    ASSERT_TRUE(out.open(std::move(file)));
    int written = 0;
    while (written < 100000 && out.write_piece({0, 0, 0}, {0, 0, 0})) {
        ++written;
    }
    EXPECT_LT(written, 100000);
    // Once a write failed, later pieces fail too and the close reports it.
    EXPECT_FALSE(out.write_piece({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(out.close());
}

// A writer that was given no file (its opening failed) writes nothing and
// fails every write, from the first block on.
TEST(SceneFile, WriterWithoutAFile) {
    scene::scene_writer out(job_of(0, 0, 0));
    EXPECT_FALSE(out.open(nullptr));
    EXPECT_FALSE(out.is_open());
    out.write_header();
    for (int i = 0; i < 2000; ++i) {
        ASSERT_FALSE(out.write_piece({0, 7.3, 0}, {0, 0.4, 0}));
    }
    out.write_trailer();
    EXPECT_FALSE(out.close());
}

// A writer takes one file: a second one is refused and the first kept, and
// a closed writer writes no more.
TEST(SceneFile, ClosedWriterStaysClosed) {
    std::string first;
    std::string second;
    scene::scene_writer out(job_of(0, 0, 0));
    ASSERT_TRUE(out.open(std::make_unique<scene::memory_sink>(first)));
    EXPECT_FALSE(out.open(std::make_unique<scene::memory_sink>(second)));
    out.write_trailer();
    EXPECT_TRUE(out.close());
    EXPECT_NE(first, "");
    EXPECT_EQ(second, "");
    EXPECT_FALSE(out.write_piece({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(out.close());
}

}  // namespace
