#include "twist/twist.h"

#include <cmath>

#include "numeric/numeric.h"
#include "twist/questions.h"

namespace twist {
namespace {

using numeric::add_doubles;
using numeric::divide;
using numeric::from_double;
using numeric::from_int;
using numeric::multiply;
using numeric::subtract;
using numeric::to_double;

double turned(double ry, double angle_step) {
    ry = add_doubles(ry, angle_step);
    if (ry >= 360.0) {
        ry = to_double(subtract(from_double(ry), from_double(360.0)));
    }
    return ry;
}

double raised(double ty, double y_step) {
    return add_doubles(ty, y_step);
}

// The number of pieces written is below 2^16 for every job that reaches this
// test: y_step is nonzero, and rounding it to double leaves at least half of
// length / (pieces - 1), so at most 2 * 32766 + 1 pieces fit below length.
// An angle is then at most 2^16 steps away from 0 (plus one turn), so a step
// below 2^1000 keeps every angle far inside the double range.
constexpr double surely_safe_angle_step = 0x1p1000;

// For larger steps the sequence is run once to see whether an angle that
// would be written leaves the double range.
bool piece_angles_fit(const twist_job& job) {
    if (std::fabs(job.angle_step) < surely_safe_angle_step) {
        return true;
    }
    double ry = job.rotation.ry;
    for (double ty = job.translation.ty; ty <= job.length; ty = raised(ty, job.y_step)) {
        if (!std::isfinite(ry)) {
            return false;
        }
        ry = turned(ry, job.angle_step);
    }
    return true;
}

// A number's default: the text its prompt shows, read as the answer would
// be, so the prompt and the run agree by construction.
double default_decimal(const question& asked) {
    return numeric::parse_decimal(asked.shown_default).value;
}

std::int32_t default_count(const question& asked) {
    return numeric::parse_int16(asked.shown_default).value;
}

}  // namespace

void apply_defaults(twist_job& job) {
    if (job.file_name.empty()) {
        job.file_name = file_question.shown_default;
    }
    if (job.union_name.empty()) {
        job.union_name = union_question.shown_default;
    }
    if (job.quadric_name.empty()) {
        job.quadric_name = quadric_question.shown_default;
    }
    if (job.length == 0.0) {
        job.length = default_decimal(length_question);
    }
    if (job.pieces == 0) {
        job.pieces = default_count(pieces_question);
    }
    if (job.twists == 0.0) {
        job.twists = default_decimal(twists_question);
    }
}

void derive_spacing(twist_job& job) {
    job.rotation = rotation_angles{};
    job.translation = translation_offsets{};
    job.y_step = to_double(divide(from_double(job.length), from_int(job.pieces - 1)));
}

void derive_turn(twist_job& job) {
    // The divisor comes from the stored y_step, not from pieces: it is
    // pieces - 1 only up to rounding, and the angles in the file show it.
    job.angle_step = to_double(divide(multiply(from_double(job.twists), from_double(360.0)),
                                      divide(from_double(job.length), from_double(job.y_step))));
}

job_fault find_spacing_fault(const twist_job& job) {
    if (job.pieces == 1) {
        return job_fault::single_piece;
    }
    if (job.pieces < 0 && job.length > 0.0) {
        return job_fault::endless_sequence;
    }
    if (job.y_step == 0.0) {
        return job_fault::length_too_small;
    }
    return job_fault::none;
}

job_fault find_job_fault(const twist_job& job) {
    if (const job_fault fault = find_spacing_fault(job); fault != job_fault::none) {
        return fault;
    }
    if (!std::isfinite(job.angle_step) || !piece_angles_fit(job)) {
        return job_fault::angle_out_of_range;
    }
    return job_fault::none;
}

bool piece_wanted(const twist_job& job) {
    return job.translation.ty <= job.length;
}

void next_piece(twist_job& job) {
    job.rotation.ry = turned(job.rotation.ry, job.angle_step);
    job.translation.ty = raised(job.translation.ty, job.y_step);
}

}  // namespace twist
