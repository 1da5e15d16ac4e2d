#!/usr/bin/env bash
# Builds the fuzz targets (clang + libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer)
# in a build folder of their own and runs each for MINUTES (default 1; decimals allowed) on the
# committed seed corpus (the XML readers with the XML dictionary). A crash, a hang (10 s per
# input), a leak or any sanitizer report fails the run; the input that did it is left in
# <build>/fuzz-artifacts/.
#   tools/fuzz.sh [MINUTES]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
minutes="${1:-1}"
seconds=$(awk -v m="$minutes" 'BEGIN { s = int (m * 60 + 0.5); if (m !~ /^[0-9.]+$/ || s < 1) exit 1; print s }') ||
  { echo "usage: tools/fuzz.sh [MINUTES]" >&2; exit 2; }
build="${KAVRIN_FUZZ_BUILD_DIR:-$root/build-fuzz}"
jobs="${KAVRIN_FUZZ_BUILD_JOBS:-$(nproc)}"

bash "$root/tools/deps.sh" --test >/dev/null
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKAVRIN_BUILD_FUZZERS=ON >/dev/null

# target : seed folder under fuzz/corpus : dictionary under fuzz/ (or none) : longest input (or none)
targets=(KavrinStateFuzzer:state:xml.dict: KavrinPresetFuzzer:preset:xml.dict: KavrinTraceFuzzer:trace::8192)

cmake --build "$build" --parallel "$jobs" --target "${targets[@]%%:*}"

run_target() {
  local target seeds dict max_len
  IFS=: read -r target seeds dict max_len <<< "$1"
  local work="$build/fuzz-corpus/$seeds" artifacts="$build/fuzz-artifacts/$seeds"
  local options=()
  [ -n "$dict" ] && options+=(-dict="$root/fuzz/$dict")
  [ -n "$max_len" ] && options+=(-max_len="$max_len")
  mkdir -p "$work" "$artifacts"
  # New inputs go to the work folder; the committed seeds are only read.
  "$build/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    "${options[@]}" -artifact_prefix="$artifacts/" \
    "$work" "$root/fuzz/corpus/$seeds" > "$build/fuzz-$seeds.log" 2>&1
}

echo "fuzz: running each target for $seconds s"
pids=()
for entry in "${targets[@]}"; do
  run_target "$entry" &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  IFS=: read -r target seeds _ <<< "${targets[$i]}"
  log="$build/fuzz-$seeds.log"
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz: $target: ${runs:-?} inputs in $seconds s, nothing found"
  else
    status=1
    echo "fuzz: $target FAILED (log: $log)"
    grep -E "ERROR|SUMMARY|fuzz check failed|Test unit written|runtime error|ALARM" "$log" | head -n 20 || true
  fi
done
exit "$status"
