#!/usr/bin/env bash
# The editor opens in a real window on an X server and draws something.
set -euo pipefail
source "$(dirname "$0")/common.bash"

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed (tools/deps.sh installs it), the editor was not opened"
  exit 0
fi

echo "check: editor screenshot under xvfb-run"
png="$scratch/editor.png"
xvfb-run -a -s "-screen 0 1600x1200x24" "$host" screenshot "$bundle" "$png" > "$scratch/shot.json"
cat "$scratch/shot.json"

py - "$scratch/shot.json" "$png" <<'PYEOF'
import json, os, sys
shot = json.load(open(sys.argv[1]))
png = sys.argv[2]
failures = []
with open(png, "rb") as f:
    header = f.read(24)
if header[:8] != b"\x89PNG\r\n\x1a\n":
    failures.append("not a PNG")
else:
    width, height = int.from_bytes(header[16:20], "big"), int.from_bytes(header[20:24], "big")
    print(f"  PNG {width}x{height}, {os.path.getsize(png)} bytes, {shot['distinctColours']} colours, method {shot['method']}")
    if (width, height) != (shot["width"], shot["height"]):
        failures.append("PNG size differs from the reported size")
    if width < 100 or height < 100:
        failures.append("editor smaller than 100x100")
# A blank or single-colour window means nothing was drawn (or the wrong area was read).
if shot["distinctColours"] < 16:
    failures.append(f"only {shot['distinctColours']} colours")
if shot["method"] != "screen":
    failures.append("the window could not be read back from the X server")
if failures:
    print("FAIL: editor: " + "; ".join(failures))
    sys.exit(1)
print("PASS: editor")
PYEOF
