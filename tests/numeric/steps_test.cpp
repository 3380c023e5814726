// The twist job's worked examples computed with the extended format:
//   y_step     = double(length / (pieces - 1))
//   angle_step = double((twists x 360) / (length / y_step))
//   ry = double(ry + angle_step), less 360 once when >= 360; ty = double(ty + y_step)
// Every value is compared bit for bit.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "numeric/numeric.h"
#include "test_support.h"

namespace {

using numeric::divide;
using numeric::from_double;
using numeric::from_int;
using numeric::multiply;
using numeric::to_double;
using numeric_test::hex;

double y_step_of(double length, std::int32_t pieces) {
    return to_double(divide(from_double(length), from_int(pieces - 1)));
}

double angle_step_of(double length, double twists, double y_step) {
    return to_double(divide(multiply(from_double(twists), from_double(360.0)),
                            divide(from_double(length), from_double(y_step))));
}

struct worked_example {
    double length;
    std::int32_t pieces;
    double twists;
    double y_step;
    double angle_step;
    int pieces_written;
    double last_ry;
    double last_ty;
    const char* last_ry_text;
    const char* last_ty_text;
};

const std::vector<worked_example> worked_examples = {
    {20, 50, 1, 0.40816326530612246, 7.346938775510204, 50, 359.99999999999983, 19.999999999999986,
     "360.000", "20.000"},
    {20, 10, 2, 2.2222222222222223, 80.0, 10, 0.0, 19.999999999999996, "0.000", "20.000"},
    {10, 11, 1, 1.0, 36.0, 11, 0.0, 10.0, "0.000", "10.000"},
    {15, 13, 1.5, 1.25, 45.0, 13, 180.0, 15.0, "180.000", "15.000"},
    {1, 10, 1, 0.1111111111111111, 40.0, 9, 320.0, 0.8888888888888891, "320.000", "0.889"},
    {1, 8, 2, 0.14285714285714285, 102.85714285714285, 8, 359.9999999999999, 0.9999999999999998,
     "360.000", "1.000"},
};

std::string row_name(const worked_example& row) {
    return "length " + std::to_string(row.length) + ", pieces " + std::to_string(row.pieces) +
           ", twists " + std::to_string(row.twists);
}

TEST(WorkedExamples, YStepAndAngleStepBitForBit) {
    for (const worked_example& row : worked_examples) {
        SCOPED_TRACE(row_name(row));
        double y_step = y_step_of(row.length, row.pieces);
        EXPECT_EQ(hex(y_step), hex(row.y_step));
        EXPECT_EQ(hex(angle_step_of(row.length, row.twists, y_step)), hex(row.angle_step));
    }
}

// The reason the program carries the extended format: for length 1, 8
// pieces and 2 twists, plain double arithmetic gives another angle step,
// and the eighth piece would print 0.000 instead of 360.000.
TEST(WorkedExamples, PlainDoubleArithmeticDiffersForEightPiecesAndTwoTwists) {
#if FLT_EVAL_METHOD != 0
    GTEST_SKIP() << "double expressions are not evaluated in double on this compiler";
#else
    volatile double length = 1.0;
    volatile double twists = 2.0;
    volatile double pieces_less_one = 7.0;
    double y_step = length / pieces_less_one;
    double plain = twists * 360.0 / (length / y_step);
    EXPECT_EQ(hex(y_step), hex(0.14285714285714285));
    EXPECT_EQ(hex(plain), hex(102.85714285714286));
    double extended = angle_step_of(1.0, 2.0, y_step_of(1.0, 8));
    EXPECT_EQ(hex(extended), hex(102.85714285714285));
    EXPECT_NE(hex(plain), hex(extended));
#endif
}

// add_doubles, the sum of next_piece, against literal results and against
// the general operations it stands for. The short path takes normal doubles
// of one sign at most 63 places apart and below 2^1022; the other rows take
// the general path.
TEST(AddDoubles, RoundsTwiceLikeTheGeneralOperations) {
    struct named_sum {
        const char* why;
        double a;
        double b;
        double sum;
    };
    const named_sum sums[] = {
        {"rounding at 64 bits makes a tie at 53 that goes to even (one rounding: 1 + 2^-52)", 1.0,
         0x1.0000000001p-53, 1.0},
        {"rounding at 64 bits goes up to a tie at 53 that goes up to even (one rounding stays)",
         0x1.0000000000001p0, 0x1.ffep-54, 0x1.0000000000002p0},
        {"the same with the operands swapped", 0x1.0000000001p-53, 1.0, 1.0},
        {"like signs below zero", -2.5, -0x1.0000000001p-52, -2.5},
        {"an exact tie at 53 bits goes down to even", 1.0, 0x1p-53, 1.0},
        {"an exact tie at 53 bits goes up to even", 0x1.0000000000001p0, 0x1p-53,
         0x1.0000000000002p0},
        {"the rounding at 53 bits carries into the next power of two", 0x1.fffffffffffffp0, 0x1p-53,
         2.0},
        {"the sum carries out of 64 bits", 0x1.fffffffffffffp0, 0x1.fffffffffffffp0,
         0x1.fffffffffffffp1},
        {"63 places apart", 1.0, 0x1p-63, 1.0},
        {"64 places apart", 1.0, 0x1.8p-64, 1.0},
        {"the largest operands of the short path", 0x1.fffffffffffffp1021, 0x1.fffffffffffffp1021,
         0x1.fffffffffffffp1022},
        {"opposite signs cancel to +0", 360.0, -360.0, 0.0},
        {"beyond the largest double", DBL_MAX, DBL_MAX, HUGE_VAL},
        {"subnormals", 5e-324, 5e-324, 1e-323},
        {"a zero operand", 0.0, 7.346938775510204, 7.346938775510204},
    };
    for (const named_sum& row : sums) {
        SCOPED_TRACE(row.why);
        EXPECT_EQ(hex(numeric::add_doubles(row.a, row.b)), hex(row.sum));
        EXPECT_EQ(hex(to_double(numeric::add(from_double(row.a), from_double(row.b)))),
                  hex(row.sum));
    }
}

// The piece sequence of each row with the module's add and subtract: the
// number of pieces written and the last pose, exact and as printed. The last
// ty is the accumulated sum, often just below the length.
TEST(WorkedExamples, PieceSequenceEndsWhereTheTableSays) {
    for (const worked_example& row : worked_examples) {
        SCOPED_TRACE(row_name(row));
        double y_step = y_step_of(row.length, row.pieces);
        double angle_step = angle_step_of(row.length, row.twists, y_step);
        double ry = 0.0;
        double ty = 0.0;
        double last_ry = 0.0;
        double last_ty = 0.0;
        int written = 0;
        while (ty <= row.length && written <= row.pieces) {
            last_ry = ry;
            last_ty = ty;
            ++written;
            ry = to_double(numeric::add(from_double(ry), from_double(angle_step)));
            if (ry >= 360.0) {
                ry = to_double(numeric::subtract(from_double(ry), from_double(360.0)));
            }
            ty = to_double(numeric::add(from_double(ty), from_double(y_step)));
        }
        EXPECT_EQ(written, row.pieces_written);
        EXPECT_EQ(hex(last_ry), hex(row.last_ry));
        EXPECT_EQ(hex(last_ty), hex(row.last_ty));
        EXPECT_EQ(numeric::render_fixed(last_ry, 3), row.last_ry_text);
        EXPECT_EQ(numeric::render_fixed(last_ty, 3), row.last_ty_text);
        if (row.length == 1 && row.pieces == 10) {
            // The ninth sum overshoots the length, so the tenth piece is not written.
            EXPECT_EQ(hex(ty), hex(1.0000000000000002));
        }
    }
}

}  // namespace
