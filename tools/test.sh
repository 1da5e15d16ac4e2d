#!/usr/bin/env bash
# Set up a fresh machine and run every test: unit tests, the integration tests that drive the
# built bundle through the headless host, and the Steinberg validator. Also builds the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVRIN_BUILD_DIR:-$root/build-test}"
jobs=$(nproc)

bash "$root/tools/deps.sh" --test
bash "$root/tools/build_validator.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKAVRIN_BUILD_TESTS=ON -DKAVRIN_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel "$jobs"

cd "$build"
status=0
xvfb-run -a ctest --output-on-failure --parallel "$jobs" || status=$?

# The validator's own verdict, whatever ctest printed of it.
grep -h "Result: .* tests passed" Testing/Temporary/LastTest.log | sed 's/^ */validator: /' || true
exit "$status"
