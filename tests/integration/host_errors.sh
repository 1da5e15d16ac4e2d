#!/usr/bin/env bash
# Odd input to the host tool ends in a one-line error and a non-zero exit, never a crash.
set -euo pipefail
source "$(dirname "$0")/common.bash"

printf 'RIFF\x24\x00\x00\x00WAVEjunk' > "$scratch/broken.wav"
: > "$scratch/empty.wav"
mkdir -p "$scratch/Empty.vst3"

failures=0
expect_error() { # description, expected exit code, command...
  local what="$1" want="$2"; shift 2
  set +e
  err=$("$@" 2>&1 >/dev/null)
  rc=$?
  set -e
  if [ "$rc" = "$want" ] && [ -n "$err" ] && [ "$(wc -l <<<"$err")" = 1 ]; then
    echo "  ok   $what: exit $rc, $err"
  else
    echo "  FAIL $what: exit $rc (want $want), stderr: $err"; failures=$((failures + 1))
  fi
}

echo "check: errors are one line on stderr with exit 2"
expect_error "missing bundle"      2 "$host" info "$scratch/none.vst3"
expect_error "bundle without code" 2 "$host" info "$scratch/Empty.vst3"
expect_error "broken WAV"          2 "$host" process "$bundle" --wav "$scratch/broken.wav"
expect_error "empty WAV"           2 "$host" process "$bundle" --wav "$scratch/empty.wav"
expect_error "missing WAV"         2 "$host" process "$bundle" --wav "$scratch/none.wav"
expect_error "block size 0"        2 "$host" process "$bundle" --block 0
expect_error "rate not a number"   2 "$host" process "$bundle" --rate fast
expect_error "unknown signal"      2 "$host" process "$bundle" --signal square
expect_error "option without value" 2 "$host" process "$bundle" --rate
expect_error "unknown command"     2 "$host" frobnicate "$bundle"
expect_error "no bundle argument"  2 "$host" info

echo "check: help on no arguments"
set +e
help=$("$host" 2>&1)
set -e
if grep -q 'Usage:' <<<"$help"; then echo "  ok   help printed"; else echo "  FAIL no help"; failures=$((failures + 1)); fi

if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures error cases"
  exit 1
fi
echo "PASS: host errors"
