// The twist job: defaults, step derivation, faults and the piece sequence.
#include "twist/twist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "numeric/numeric.h"

namespace {

using twist::job_fault;
using twist::twist_job;

twist_job job_of(double length, std::int32_t pieces, double twists) {
    twist_job job;
    job.length = length;
    job.pieces = pieces;
    job.twists = twists;
    twist::apply_defaults(job);
    twist::derive_spacing(job);
    twist::derive_turn(job);
    return job;
}

struct pose {
    double ry;
    double ty;
};

// Runs the sequence as the program does and records the pose of every piece.
std::vector<pose> written_poses(twist_job job, std::size_t limit = 100000) {
    std::vector<pose> poses;
    while (twist::piece_wanted(job) && poses.size() < limit) {
        poses.push_back({job.rotation.ry, job.translation.ty});
        twist::next_piece(job);
    }
    return poses;
}

TEST(ApplyDefaults, EmptyAnswersTakeTheDefaults) {
    twist_job job;
    twist::apply_defaults(job);
    EXPECT_EQ(job.file_name, "twist.pov");
    EXPECT_EQ(job.union_name, "Macaroni");
    EXPECT_EQ(job.quadric_name, "Part");
    EXPECT_EQ(job.length, 20.0);
    EXPECT_EQ(job.pieces, 50);
    EXPECT_EQ(job.twists, 1.0);
}

TEST(ApplyDefaults, OnlyEmptyAndZeroAreReplaced) {
    twist_job job;
    job.file_name = " ";
    job.union_name = "U";
    job.quadric_name = "my part";
    job.length = -10.0;
    job.pieces = -5;
    job.twists = -0.5;
    twist::apply_defaults(job);
    EXPECT_EQ(job.file_name, " ");
    EXPECT_EQ(job.union_name, "U");
    EXPECT_EQ(job.quadric_name, "my part");
    EXPECT_EQ(job.length, -10.0);
    EXPECT_EQ(job.pieces, -5);
    EXPECT_EQ(job.twists, -0.5);

    // The smallest subnormal is not zero and stays.
    twist_job tiny;
    tiny.length = std::numeric_limits<double>::denorm_min();
    twist::apply_defaults(tiny);
    EXPECT_EQ(tiny.length, std::numeric_limits<double>::denorm_min());
}

TEST(DeriveSteps, ZeroesThePose) {
    twist_job job;
    job.rotation = {1.0, 2.0, 3.0};
    job.translation = {4.0, 5.0, 6.0};
    twist::apply_defaults(job);
    twist::derive_spacing(job);
    twist::derive_turn(job);
    EXPECT_EQ(job.rotation.rx, 0.0);
    EXPECT_EQ(job.rotation.ry, 0.0);
    EXPECT_EQ(job.rotation.rz, 0.0);
    EXPECT_EQ(job.translation.tx, 0.0);
    EXPECT_EQ(job.translation.ty, 0.0);
    EXPECT_EQ(job.translation.tz, 0.0);
}

// The worked examples of the piece sequence: steps, count of pieces written
// and the last pose, all exact.
struct worked_example {
    const char* name;
    double length;
    std::int32_t pieces;
    double twists;
    double y_step;
    double angle_step;
    std::size_t written;
    double last_ry;
    const char* last_ty;  // as the file shows it: the sum itself lies within rounding
};

void PrintTo(const worked_example& e, std::ostream* os) {
    *os << e.name;
}

class WorkedExamples : public testing::TestWithParam<worked_example> {};

TEST_P(WorkedExamples, StepsCountAndLastPose) {
    const worked_example& e = GetParam();
    const twist_job job = job_of(e.length, e.pieces, e.twists);
    EXPECT_EQ(job.y_step, e.y_step);
    EXPECT_EQ(job.angle_step, e.angle_step);
    EXPECT_EQ(twist::find_job_fault(job), job_fault::none);
    const std::vector<pose> poses = written_poses(job);
    ASSERT_EQ(poses.size(), e.written);
    EXPECT_EQ(poses.front().ry, 0.0);
    EXPECT_EQ(poses.front().ty, 0.0);
    EXPECT_EQ(poses.back().ry, e.last_ry);
    EXPECT_EQ(numeric::render_fixed(poses.back().ty, 3), e.last_ty);
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, WorkedExamples,
    testing::Values(
        // Defaults: the last angle is just below 360 and is not wrapped.
        worked_example{"Defaults", 20, 50, 1, 0.40816326530612246, 7.346938775510204, 50,
                       359.99999999999983, "20.000"},
        // The angle wraps twice on the way.
        worked_example{"WrapsTwice", 20, 10, 2, 2.2222222222222223, 80.0, 10, 0.0, "20.000"},
        // Exactly 360 wraps to 0.
        worked_example{"Exactly360Wraps", 10, 11, 1, 1.0, 36.0, 11, 0.0, "10.000"},
        worked_example{"HalfTurns", 15, 13, 1.5, 1.25, 45.0, 13, 180.0, "15.000"},
        // The ninth sum is 1.0000000000000002, above the length: a sequence
        // that counted pieces, or computed index * y_step, would write 10.
        worked_example{"NinePiecesForTen", 1, 10, 1, 0.1111111111111111, 40.0, 9, 320.0, "0.889"},
        // Extended evaluation: plain doubles give 102.85714285714286 and a
        // last angle that wraps to 0.
        worked_example{"ExtendedStep", 1, 8, 2, 0.14285714285714285, 102.85714285714285, 8,
                       359.9999999999999, "1.000"},
        // A step above 360 is reduced by one single subtraction.
        worked_example{"StepAbove360", 10, 2, 3, 10.0, 1080.0, 2, 720.0, "10.000"},
        // Two pieces: the second is turned by the twists, wrapped once.
        worked_example{"TwoPieces", 5, 2, 1, 5.0, 360.0, 2, 0.0, "5.000"},
        // Negative twists run downwards and are never wrapped.
        worked_example{"NegativeTwists", 10, 11, -1, 1.0, -36.0, 11, -360.0, "10.000"}),
    [](const testing::TestParamInfo<worked_example>& info) { return info.param.name; });

TEST(PieceSequence, NegativeLengthWritesNoPiece) {
    for (std::int32_t pieces : {2, 50, -5}) {
        const twist_job job = job_of(-10.0, pieces, 1.0);
        EXPECT_EQ(twist::find_job_fault(job), job_fault::none) << pieces;
        EXPECT_FALSE(twist::piece_wanted(job)) << pieces;
    }
}

TEST(PieceSequence, DefaultsSecondPiece) {
    const std::vector<pose> poses = written_poses(job_of(0, 0, 0));
    ASSERT_GE(poses.size(), 2u);
    EXPECT_EQ(poses[1].ry, 7.346938775510204);
    EXPECT_EQ(poses[1].ty, 0.40816326530612246);
}

TEST(PieceSequence, SubnormalLengthCanWriteMorePiecesThanAsked) {
    // y_step rounds from 1.25 to 1 unit of the smallest subnormal, so the
    // sequence steps 10 times over a length of 10 units: 11 pieces for 9.
    const double unit = std::numeric_limits<double>::denorm_min();
    const twist_job job = job_of(10 * unit, 9, 1.0);
    EXPECT_EQ(job.y_step, unit);
    EXPECT_EQ(twist::find_job_fault(job), job_fault::none);
    EXPECT_EQ(written_poses(job).size(), 11u);
}

struct fault_case {
    const char* name;
    const char* why;
    double length;
    std::int32_t pieces;
    double twists;
    job_fault fault;
};

void PrintTo(const fault_case& c, std::ostream* os) {
    *os << c.why;
}

class Faults : public testing::TestWithParam<fault_case> {};

// find_spacing_fault finds the same faults, except the angle's, which
// needs the twists: the dialogue checks it before the twist question.
TEST_P(Faults, FoundBeforeAnyFileExists) {
    const fault_case& c = GetParam();
    const twist::twist_job job = job_of(c.length, c.pieces, c.twists);
    EXPECT_EQ(twist::find_job_fault(job), c.fault) << c.why;
    EXPECT_EQ(twist::find_spacing_fault(job),
              c.fault == job_fault::angle_out_of_range ? job_fault::none : c.fault)
        << c.why;
}

const double largest = std::numeric_limits<double>::max();
const double unit = std::numeric_limits<double>::denorm_min();

INSTANTIATE_TEST_SUITE_P(
    Job, Faults,
    testing::Values(fault_case{"OnePiece", "one piece has no distance to a next one", 20, 1, 1,
                               job_fault::single_piece},
                    fault_case{"OnePieceNegativeLength", "one piece, even with no piece to write",
                               -20, 1, 1, job_fault::single_piece},
                    fault_case{"NegativeCount", "ty moves away from a positive length", 20, -5, 1,
                               job_fault::endless_sequence},
                    fault_case{"MostNegativeCount", "the most negative count", 20, -32768, 1,
                               job_fault::endless_sequence},
                    fault_case{"NegativeCountNegativeLength",
                               "a negative count with a negative length writes an empty union", -20,
                               -5, 1, job_fault::none},
                    fault_case{"StepRoundsToZero", "y_step rounds to 0", 100 * unit, 32767, 1,
                               job_fault::length_too_small},
                    fault_case{"StepRoundsToMinusZero", "y_step rounds to -0 for a negative length",
                               -100 * unit, 32767, 1, job_fault::length_too_small},
                    fault_case{"SmallestLength", "smallest length that still moves", unit, 2, 1,
                               job_fault::none},
                    fault_case{"StepOutOfRange", "twists * 360 leaves the double range", 20, 2,
                               largest / 2, job_fault::angle_out_of_range},
                    // The step itself is finite, but the 500th piece's angle is not.
                    fault_case{"AnglesGrowOutOfRange", "angles grow out of range", 20, 1000, 1e306,
                               job_fault::angle_out_of_range},
                    fault_case{"NegativeAnglesGrowOutOfRange", "negative angles grow out of range",
                               20, 1000, -1e306, job_fault::angle_out_of_range},
                    // Large but every written angle stays finite: 999 * 3.6e302.
                    fault_case{"LargeAnglesThatFit", "large angles that still fit", 20, 1000, 1e303,
                               job_fault::none},
                    fault_case{"LargestLength",
                               "largest length: the sum after the last piece overflows harmlessly",
                               largest, 3, 1, job_fault::none},
                    fault_case{"OrdinaryJob", "ordinary job", 20, 50, 1, job_fault::none}),
    [](const testing::TestParamInfo<fault_case>& info) { return info.param.name; });

TEST(PieceSequence, LargestLengthEnds) {
    // ty overflows to infinity after the last piece; the sequence simply ends.
    const std::vector<pose> poses = written_poses(job_of(largest, 3, 1));
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_EQ(poses.back().ty, largest);
}

#if defined(__x86_64__) || defined(__i386__)
// On x86 the hardware's long double is the 80-bit extended format: an
// independent reference for the whole sequence, compared bit for bit.
TEST(PieceSequence, MatchesHardwareExtendedFormat) {
    const double lengths[] = {20, 1, 0.3, 7.77, 1e-5, 123456.789, -3, 2.5e-310};
    const std::int32_t counts[] = {2, 3, 7, 10, 49, 50, 97, 1000};
    const double turns[] = {1, 2, 0.1, -3.3, 7.5, 1e-3, 1e5};
    for (double length : lengths) {
        for (std::int32_t pieces : counts) {
            for (double twists : turns) {
                const twist_job job = job_of(length, pieces, twists);
                const double y_step = static_cast<double>(static_cast<long double>(length) /
                                                          static_cast<long double>(pieces - 1));
                const double angle_step = static_cast<double>(
                    static_cast<long double>(twists) * 360.0L /
                    (static_cast<long double>(length) / static_cast<long double>(y_step)));
                ASSERT_EQ(job.y_step, y_step) << length << ' ' << pieces << ' ' << twists;
                ASSERT_EQ(job.angle_step, angle_step) << length << ' ' << pieces << ' ' << twists;
                double ry = 0.0;
                double ty = 0.0;
                std::size_t index = 0;
                for (const pose& p : written_poses(job)) {
                    ASSERT_EQ(p.ry, ry)
                        << length << ' ' << pieces << ' ' << twists << " #" << index;
                    ASSERT_EQ(p.ty, ty)
                        << length << ' ' << pieces << ' ' << twists << " #" << index;
                    ry = static_cast<double>(static_cast<long double>(ry) + angle_step);
                    if (ry >= 360.0) {
                        ry = static_cast<double>(static_cast<long double>(ry) - 360.0L);
                    }
                    ty = static_cast<double>(static_cast<long double>(ty) + y_step);
                    ++index;
                }
                ASSERT_GT(ty, length);
            }
        }
    }
}
#endif

}  // namespace
