#!/usr/bin/env bash
# The plug-in only reads the audio: what goes in comes out bit for bit, mono and stereo, at any
# block size and rate; layouts other than matching mono or stereo are refused.
set -euo pipefail
source "$(dirname "$0")/common.bash"

failures=0
run_case() { # channels rate block signal
  local out
  if out=$("$host" process "$bundle" --channels "$1" --rate "$2" --block "$3" --signal "$4" --seconds 0.3 2>&1) &&
     grep -q '"identical": true' <<<"$out"; then
    echo "  ok   ${1}ch ${2} Hz block $3 $4"
  else
    echo "  FAIL ${1}ch ${2} Hz block $3 $4: $(tail -n 1 <<<"$out")"
    failures=$((failures + 1))
  fi
}

echo "check: bit-identical pass-through, mono and stereo, block sizes 1 64 512 4096 1001, rates 44100 48000 96000"
signals=(sine noise impulse)
i=0
for channels in 1 2; do
  for rate in 44100 48000 96000; do
    for block in 1 64 512 4096 1001; do
      run_case "$channels" "$rate" "$block" "${signals[i % 3]}"
      i=$((i + 1))
    done
  done
done

echo "check: a stereo 24-bit WAV file passes unchanged"
py - "$scratch/in.wav" <<'PYEOF'
import math, random, struct, sys, wave
random.seed(7)
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(3); w.setframerate(44100)
    frames = bytearray()
    for i in range(20000):
        for value in (0.7 * math.sin(i * 0.05), random.uniform(-1.0, 1.0)):
            frames += struct.pack("<i", int(value * 8388607))[:3]
    w.writeframes(bytes(frames))
PYEOF
if out=$("$host" process "$bundle" --wav "$scratch/in.wav" --block 333 2>&1) && grep -q '"identical": true' <<<"$out" &&
   grep -q '"samples": 20000' <<<"$out" && grep -q '"rate": 44100' <<<"$out"; then
  echo "  ok   WAV, 20000 frames at the file's rate"
else
  echo "  FAIL WAV: $out"; failures=$((failures + 1))
fi

echo "check: layouts other than matching mono or stereo are refused"
for channels in 3 6 8; do
  set +e
  err=$("$host" process "$bundle" --channels "$channels" --seconds 0.01 2>&1 >/dev/null)
  rc=$?
  set -e
  if [ "$rc" = 2 ] && grep -q 'refuses the layout' <<<"$err"; then
    echo "  ok   $channels channels refused: $err"
  else
    echo "  FAIL $channels channels: exit $rc, $err"; failures=$((failures + 1))
  fi
done

if [ "$failures" -gt 0 ]; then
  echo "FAIL: $failures pass-through cases failed"
  exit 1
fi
echo "PASS: pass-through"
