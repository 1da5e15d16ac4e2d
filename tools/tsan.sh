#!/usr/bin/env bash
# Builds the engine and editor test programs unoptimised (Debug) with GCC's ThreadSanitizer in a
# build folder of its own and runs the tests where other threads meet the message thread: the
# audio thread's peaks read by the editor, a host restoring state or setting a parameter from its
# own thread, notifications posted across. The first report fails the run. Not part of the test
# command. Extra arguments go to both test programs.
#   tools/tsan.sh [gtest arguments]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="${KAVRIN_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${KAVRIN_TSAN_BUILD_JOBS:-$(nproc)}"

bash "$root/tools/sanitizer_build.sh" thread "$build" "$jobs" KavrinEngineTests KavrinEditorTests

engine_tests='ProcessorRealtime.PeakExchange*:PresetManagerTests.*Thread*'
engine_tests+=':PresetManagerTests.NoNotificationAfterDestruction:PresetChunkRestoreTests.*Thread*'
editor_tests='KavrinAudioProcessorEditorTests.*Thread*:KavrinAudioProcessorEditorTests.PostedTab*'

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
"$build/KavrinEngineTests" --gtest_filter="$engine_tests" --gtest_brief=1 "$@"
# -noreset: a server that resets when its last client leaves can refuse the next one.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" \
    "$build/KavrinEditorTests" --gtest_filter="$editor_tests" --gtest_brief=1 "$@"
