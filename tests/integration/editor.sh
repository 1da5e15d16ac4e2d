#!/usr/bin/env bash
# The editor opens in a real window on an X server at its fixed size, and with a tone running its
# meters show it.
set -euo pipefail
source "$(dirname "$0")/common.bash"

if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIP: xvfb-run is not installed (tools/deps.sh installs it), the editor was not opened"
  exit 0
fi

echo "check: editor screenshot under xvfb-run with a sine playing"
png="$scratch/editor.png"
# -noreset: a server that resets when its last client leaves can refuse the next one.
xvfb-run -a -s "-screen 0 1600x1200x24 -noreset" "$host" screenshot "$bundle" "$png" --play sine > "$scratch/shot.json"
cat "$scratch/shot.json"

py - "$scratch/shot.json" "$png" <<'PYEOF'
import json, os, struct, sys, zlib

shot = json.load(open(sys.argv[1]))
png = sys.argv[2]
failures = []

def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA, non-interlaced PNG."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"unexpected PNG format (depth {depth}, colour type {colour})")
    bpp = 3 if colour == 2 else 4
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows

try:
    width, height, rows = read_png(png)
except ValueError as error:
    print(f"FAIL: editor: {error}")
    sys.exit(1)

print(f"  PNG {width}x{height}, {os.path.getsize(png)} bytes, {shot['distinctColours']} colours, method {shot['method']}")
if (width, height) != (shot["width"], shot["height"]):
    failures.append("PNG size differs from the reported size")
if (width, height) != (1100, 680):
    failures.append(f"the editor is {width}x{height}, not 1100x680")
if shot["distinctColours"] < 16:
    failures.append(f"only {shot['distinctColours']} colours")
if shot["method"] != "screen":
    failures.append("the window could not be read back from the X server")

if (width, height) == (1100, 680):
    # The footer band's hairline, and a lit bar low in the left peak meter (the sine is at -6 dBFS).
    if rows[652][600] != (0x1e, 0x2a, 0x40):
        failures.append(f"footer hairline is {rows[652][600]}")
    if rows[590][814] in ((0x18, 0x18, 0x1c), (0x10, 0x16, 0x1e)):
        failures.append("the left peak meter shows no level while the tone plays")

if failures:
    print("FAIL: editor: " + "; ".join(failures))
    sys.exit(1)
print("PASS: editor")
PYEOF
