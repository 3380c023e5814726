// The twist job: one run's answers, the distance and angle between pieces
// derived from them, and the sequence of piece poses. Every number here is
// computed in the 80-bit extended format (see numeric/numeric.h) and rounded
// to double where it is stored, so the poses come out the same on every
// platform.
#pragma once

#include <cstdint>
#include <string>

namespace twist {

// Rotation of a piece about the three axes, in degrees. Only ry changes.
struct rotation_angles {
    double rx = 0.0;
    double ry = 0.0;
    double rz = 0.0;
};

// Translation of a piece along the three axes, in scene units. Only ty changes.
struct translation_offsets {
    double tx = 0.0;
    double ty = 0.0;
    double tz = 0.0;
};

// The record of one run. Starts out empty and zero; the dialogue fills the
// six answers, apply_defaults, derive_spacing and derive_turn complete it, and the piece
// sequence moves the pose. Names have no length limit.
struct twist_job {
    std::string file_name;
    std::string union_name;
    std::string quadric_name;
    double length = 0.0;      // extent along Y
    std::int32_t pieces = 0;  // requested number of pieces, always within -32768..32767
    double twists = 0.0;      // full turns over the length
    double y_step = 0.0;      // distance along Y between neighbouring pieces
    double angle_step = 0.0;  // degrees about Y between neighbouring pieces
    rotation_angles rotation;
    translation_offsets translation;
};

// Replaces empty names and zero numbers by the defaults the questions show
// (questions.h): an empty file name -> "twist.pov", length 0 -> 20.0. A
// number's default is the text shown, read as its answer. Negative numbers
// and names made of blanks stay as they are, so 0 twists means one turn.
// Applying it again changes only what was set to empty or zero since.
void apply_defaults(twist_job& job);

// The steps, each formula evaluated in the extended format and rounded once
// to double; derive_spacing first, as it needs only the length and the
// number of pieces, then derive_turn.
//
// Zeroes the pose and derives y_step = length / (pieces - 1).
//   20, 50 -> y_step 0.40816326530612246
// Total for every finite job: a single piece gives an infinite y_step, which
// find_spacing_fault reports.
void derive_spacing(twist_job& job);

// Derives angle_step = (twists * 360) / (length / y_step), from y_step as
// derive_spacing stored it.
//   20, 50, 1 -> angle_step 7.346938775510204
//   1, 8, 2   -> angle_step 102.85714285714285 (plain doubles give ...86)
void derive_turn(twist_job& job);

// Why a job has no scene file that could be written.
enum class job_fault {
    none,
    single_piece,        // pieces == 1: no distance between pieces
    endless_sequence,    // pieces < 0 with length > 0: ty moves away from length
    length_too_small,    // y_step rounds to 0: the pieces would never move up
    angle_out_of_range,  // angle_step, or the angle of a piece, beyond the double range
};

// Checks a job after derive_turn, before any file exists. Every job it
// passes writes a finite pose for every piece and ends its sequence. A
// negative length is no fault: its union is empty.
job_fault find_job_fault(const twist_job& job);

// The faults of find_job_fault that the length and the number of pieces
// alone decide: single_piece, endless_sequence, length_too_small (checked in
// that order), or none. Needs derive_spacing; the twist count plays no part,
// so the dialogue can refuse these before it asks for the twists.
job_fault find_spacing_fault(const twist_job& job);

// The test before each piece: true while ty <= length.
bool piece_wanted(const twist_job& job);

// Advances the pose to the next piece: ry += angle_step, then once
// ry -= 360 if ry >= 360 (no reduction modulo 360, nothing for negative
// angles); ty += y_step. ty is accumulated, never index * y_step, so
// length 1 with 10 pieces writes 9 of them.
void next_piece(twist_job& job);

}  // namespace twist
