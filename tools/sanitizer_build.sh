#!/usr/bin/env bash
# Configures an unoptimised (Debug) GCC build with one sanitizer in a build folder of its own and
# builds the given targets; tools/ubsan.sh and tools/tsan.sh run their tests from it.
#   tools/sanitizer_build.sh SANITIZER BUILD_FOLDER JOBS TARGET...
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sanitizer=$1 build=$2 jobs=$3
shift 3

bash "$root/tools/deps.sh" --test >/dev/null
CC=gcc CXX=g++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DKAVRIN_BUILD_TESTS=ON -DKAVRIN_SANITIZE="$sanitizer" >/dev/null
cmake --build "$build" --parallel "$jobs" --target "$@"
