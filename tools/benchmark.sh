#!/usr/bin/env bash
# Set up, build and run the benchmarks: the loudness meter against libebur128 (their speed ratio
# is printed last), the processor's whole block as a multiple of real time, and the display's
# and the editor's paints as shares of a 30 Hz frame. Extra arguments go to the benchmark binary,
# e.g. --benchmark_filter='WaveformDisplay|Editor' --benchmark_format=json for
# tools/display_benchmark_table.py.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVRIN_BUILD_DIR:-$root/build-test}"

bash "$root/tools/deps.sh" --test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKAVRIN_BUILD_TESTS=ON -DKAVRIN_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel "$(nproc)" --target KavrinBenchmarks

# One core, so the figures do not move with the scheduler; CPU time still counts every thread.
pin=()
if command -v taskset > /dev/null && taskset -c 0 true 2> /dev/null; then
    pin=(taskset -c 0)
fi
${pin[@]+"${pin[@]}"} "$build/KavrinBenchmarks" "$@"
