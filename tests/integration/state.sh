#!/usr/bin/env bash
# Saving and restoring through the host brings every parameter back in a fresh instance.
set -euo pipefail
source "$(dirname "$0")/common.bash"

echo "check: host 'state' round trip (every parameter moved, saved, restored into a new instance)"
set +e
"$host" state "$bundle" > "$scratch/state.json"
rc=$?
set -e

py - "$scratch/state.json" "$rc" <<'PYEOF'
import json, sys
result = json.load(open(sys.argv[1]))
rc = int(sys.argv[2])
params = result["parameters"]
for p in params:
    mark = "ok  " if p["same"] else "FAIL"
    print(f"  {mark} {p['name']}: saved {p['savedText']!r}, restored {p['restoredText']!r}")
moved = result["parametersChanged"]
print(f"  state {result['stateBytes']} bytes, {moved} parameters moved from their defaults")
# Every parameter except the host's bypass must have moved, or the round trip proves little.
if rc != 0 or not result["restored"] or moved != len(params) - 1:
    print(f"FAIL: state round trip (exit {rc}, restored {result['restored']}, moved {moved})")
    sys.exit(1)
print("PASS: state round trip")
PYEOF
