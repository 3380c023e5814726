#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz (clang, ASan, UBSan) and runs each
# for a bounded time, all at once, on a scratch copy of its checked-in seed
# corpus and regression cases. A crash, a sanitizer report, a leak or a hang
# fails the run; the input that caused it is kept as
# BUILD/artifacts/<target>-crash-... to be checked in under
# tests/fuzz/regressions/<name>/ once the fault is fixed.
#   scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)

targets=()
for source in "$root"/tests/fuzz/fuzz_*.cpp; do
    [ -e "$source" ] && targets+=("$(basename "$source" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
    echo "no fuzz targets in tests/fuzz"
    exit 0
fi

cmake -S "$root" -B "$build" -DKORVELAN_TESTS=ON \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/fuzz.cmake" -DKORVELAN_FUZZERS=ON
cmake --build "$build" -j "${JOBS:-2}" --target "${targets[@]}"

mkdir -p "$build/artifacts"
pids=()
for target in "${targets[@]}"; do
    name=${target#fuzz_}
    work="$build/corpus/$name"
    mkdir -p "$work"
    seeds=()
    for dir in "$root/tests/fuzz/corpus/$name" "$root/tests/fuzz/regressions/$name"; do
        [ -d "$dir" ] && seeds+=("$dir")
    done
    options=()
    [ -f "$root/tests/fuzz/$name.dict" ] && options+=(-dict="$root/tests/fuzz/$name.dict")
    # New inputs go to the scratch folder only; the checked-in ones are read.
    "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 "${options[@]}" \
        -artifact_prefix="$build/artifacts/$target-" \
        "$work" "${seeds[@]}" > "$build/$target.log" 2>&1 &
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    if wait "${pids[$i]}"; then
        echo "--- $target: no failure"
        grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)|^#[0-9]+.*DONE' \
            "$build/$target.log" || true
    else
        echo "--- $target: FAILED, its log follows"
        tail -n 60 "$build/$target.log"
        failed=1
    fi
done
exit $failed
