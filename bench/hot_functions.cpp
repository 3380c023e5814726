// The functions korvelan runs once per piece, timed one call at a time:
// rendering a number with three decimals, one addition of two doubles in the
// extended format (a pose step), and formatting one piece block in the scene
// writer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "numeric/numeric.h"
#include "numeric/render_engines.h"
#include "scene/scene.h"

namespace {

// Values as a piece block holds them: an angle, a position, a zero, which
// the direct cut leaves to the integer path, and a value that lies too near
// a half of the last decimal for the direct cut.
const double typical_values[] = {
    7.346938775510204, 352.6530612244898, 19.591836734693878, 0.40816326530612246, 0.0, -123.4565};

void render_fixed_pose_values(benchmark::State& state) {
    char text[numeric::max_rendered_length];
    std::size_t i = 0;
    for (auto _ : state) {
        const double value = typical_values[i++ % std::size(typical_values)];
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(numeric::render_fixed(value, 3, text));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(render_fixed_pose_values);

// The std::to_chars path alone, on the same values, to compare the speed
// paths with.
void render_fixed_to_chars_path(benchmark::State& state) {
    char text[numeric::max_rendered_length];
    std::size_t i = 0;
    for (auto _ : state) {
        const double value = typical_values[i++ % std::size(typical_values)];
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(numeric::detail::render_with_to_chars(value, 3, text));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(render_fixed_to_chars_path);

// The 16 digits in integers alone, on the same values: what render_fixed
// spends where the direct cut declines.
void render_fixed_integer_path(benchmark::State& state) {
    char text[numeric::max_rendered_length];
    std::size_t i = 0;
    for (auto _ : state) {
        const double value = typical_values[i++ % std::size(typical_values)];
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(numeric::detail::render_in_integers(value, 3, text));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(render_fixed_integer_path);

void render_fixed_huge_value(benchmark::State& state) {
    char text[numeric::max_rendered_length];
    double value = 1.2345678901234567e300;
    for (auto _ : state) {
        benchmark::DoNotOptimize(value);
        benchmark::DoNotOptimize(numeric::render_fixed(value, 3, text));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(render_fixed_huge_value);

// ty + y_step of the largest job, as next_piece does it: two doubles added
// in the extended format, the sum stored as a double.
void add_pose_step(benchmark::State& state) {
    double ty = 12.345;
    const double step = 20.0 / 32766.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ty);
        benchmark::DoNotOptimize(numeric::add_doubles(ty, step));
    }
}
BENCHMARK(add_pose_step);

// The same sum through the general operations (from_double, add,
// to_double), which add_doubles's short path spares every piece.
void add_pose_step_general(benchmark::State& state) {
    double ty = 12.345;
    const double step = 20.0 / 32766.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ty);
        benchmark::DoNotOptimize(
            numeric::to_double(numeric::add(numeric::from_double(ty), numeric::from_double(step))));
    }
}
BENCHMARK(add_pose_step_general);

// One piece block formatted and handed to the writer's buffer; the buffer
// goes out to /dev/null every 64 KiB, so that cost is spread over the blocks.
void write_piece_block(benchmark::State& state) {
    twist::twist_job job;
    twist::apply_defaults(job);
    scene::scene_writer out(job);
    if (!out.open(scene::create_file("/dev/null"))) {
        state.SkipWithError("cannot open /dev/null");
        return;
    }
    twist::rotation_angles rotation;
    twist::translation_offsets translation;
    for (auto _ : state) {
        benchmark::DoNotOptimize(out.write_piece(rotation, translation));
        rotation.ry = rotation.ry < 352.0 ? rotation.ry + 7.346938775510204 : 0.0;
        translation.ty = translation.ty < 19.5 ? translation.ty + 0.40816326530612246 : 0.0;
    }
    out.close();
}
BENCHMARK(write_piece_block);

}  // namespace

BENCHMARK_MAIN();
