#!/usr/bin/env bash
# Builds the editor test program unoptimised (Debug) with GCC's UndefinedBehaviorSanitizer in a
# build folder of its own and runs the display's tests there: the trace rasteriser, the waveform
# display's paint, and its own renderer against the framework's. An optimised build can hide
# undefined behaviour that inlining happens to make harmless; this one has every helper called as
# written and stops at the first report. The processor's wide vector code is built and picked as
# in a release build. Extra arguments go to the test program.
#   tools/ubsan.sh [gtest arguments]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVRIN_UBSAN_BUILD_DIR:-$root/build-ubsan}"
jobs="${KAVRIN_UBSAN_BUILD_JOBS:-$(nproc)}"

bash "$root/tools/sanitizer_build.sh" undefined "$build" "$jobs" KavrinEditorTests

tests='TraceRasteriser*:WaveformDisplayPaint*:WaveformDisplayBackground*:TraceRenderingPlacement*'
tests+=':TraceRenderingSignals/TraceRenderingComparison.*/loud*:TraceRenderingSignals/TraceRenderingComparison.*/clicks'
tests+=':TraceRenderingSignals/TraceRenderingComparison.*/quadrature'
# -noreset: a server that resets when its last client leaves can refuse the next one.
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build/KavrinEditorTests" --gtest_filter="$tests" --gtest_brief=1 "$@"
