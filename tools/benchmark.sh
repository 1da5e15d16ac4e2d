#!/usr/bin/env bash
# Set up, build and run the benchmarks: the loudness meter against libebur128 (their speed ratio
# is printed last) and the processor's whole block, each as a multiple of real time.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVRIN_BUILD_DIR:-$root/build-test}"

bash "$root/tools/deps.sh" --test
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKAVRIN_BUILD_TESTS=ON -DKAVRIN_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel "$(nproc)" --target KavrinBenchmarks
"$build/KavrinBenchmarks" "$@"
