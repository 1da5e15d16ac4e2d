#!/usr/bin/env bash
# Set up a fresh machine and run every test: unit tests, the integration tests that drive the
# built bundle through the headless host, and the Steinberg validator. Also builds the benchmarks.
# Then the display's tests run again in an unoptimised build under UndefinedBehaviorSanitizer
# (tools/ubsan.sh), and each fuzz target runs for a minute (tools/fuzz.sh), each in its own build
# folder.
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
# One X server for the whole run. -noreset: a server resets whenever its last client leaves, and a
# test that connects at that moment is refused or dies of SIGPIPE; parallel tests hit that.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --parallel "$jobs" 2>&1 | tee ctest-output.txt || status=$?

# After the main build and its tests, never beside them: the sanitizer builds need the cores.
ubsan_status=0
bash "$root/tools/ubsan.sh" 2>&1 | tee ubsan-output.txt || ubsan_status=$?
fuzz_status=0
bash "$root/tools/fuzz.sh" "${KAVRIN_FUZZ_MINUTES:-1}" 2>&1 | tee fuzz-output.txt || fuzz_status=$?

# The validator's own summary line (ctest hides the output of passing tests), then ctest's
# verdict again so that it stays the last word.
echo
grep -h "Result: .* tests passed" Testing/Temporary/LastTest.log | sed 's/^ */Steinberg validator /' || true
if [ "$ubsan_status" = 0 ]; then
  echo "ubsan: $(grep -h "^\[  PASSED  \]" ubsan-output.txt | tail -n 1 | sed 's/^\[  PASSED  \] *//; s/\.$//'), no report"
else
  echo "ubsan: FAILED (see ubsan-output.txt)"
fi
grep -h "^fuzz: .*\(nothing found\|FAILED\)" fuzz-output.txt || echo "fuzz: FAILED (see fuzz-output.txt)"
sed -n '/tests passed, .* tests failed out of/,$p' ctest-output.txt
[ "$status" = 0 ] && status=$ubsan_status
[ "$status" = 0 ] && status=$fuzz_status
exit "$status"
