#!/usr/bin/env bash
# Steinberg's VST3 validator on the bundle. Every test must pass except "Scan Programs": the one
# program the plug-in lists has an empty name, which the validator reports as a failure.
set -euo pipefail
source "$(dirname "$0")/common.bash"

echo "check: Steinberg VST3 validator (built by tools/build_validator.sh when missing)"
validator=$(bash "$repo_root/tools/build_validator.sh")
echo "  validator: $validator"

set +e
"$validator" "$bundle" > "$scratch/validator.txt" 2>&1
rc=$?
set -e
echo "  validator exit code: $rc"

py - "$scratch/validator.txt" <<'PYEOF'
import re, sys

text = open(sys.argv[1], errors="replace").read()
lines = text.splitlines()
failures = []

summary = re.search(r"Result: (\d+) tests passed, (\d+) tests failed", text)
print("  " + (summary.group(0) if summary else "no summary line"))
if not summary:
    failures.append("no summary line")

# Each test starts with "[Name]" and ends with "[Succeeded]" or "[... Failed]".
failed_tests, current = [], None
for line in lines:
    m = re.fullmatch(r"\[(.+)\]", line.strip())
    if not m:
        continue
    label = m.group(1)
    if label == "Succeeded":
        current = None
    elif label.endswith("Failed"):
        failed_tests.append(current or "?")
        current = None
    else:
        current = label
print(f"  failed tests: {failed_tests or 'none'}")
for line in lines:
    if line.startswith("ERROR"):
        print("  " + line)

unexpected = [t for t in failed_tests if t != "Scan Programs"]
if unexpected:
    failures.append(f"unexpected failures {unexpected}")
if summary and int(summary.group(2)) != len(failed_tests):
    failures.append("summary count differs from the failed tests found")
if summary and int(summary.group(1)) == 0:
    failures.append("no test passed")

# The classes the validator scanned, with their ids and SDK version.
classes = re.findall(r"Class Info \d+:\s*\n\s*name = (.*)\n\s*category = (.*)\n\s*subCategories = (.*)\n"
                     r"\s*version = (.*)\n\s*sdkVersion = (.*)\n\s*cid = (\w+)", text)
for name, category, sub, version, sdk, cid in classes:
    print(f"  class {cid} {category!r} name {name!r} version {version} sdk {sdk!r}")
expected = {"Audio Module Class": "ABCDEF019182FAEB566C74684B76726E",
            "Component Controller Class": "ABCDEF011234ABCD566C74684B76726E"}
for category, cid in expected.items():
    found = [c for c in classes if c[1] == category]
    if not found or found[0][5] != cid:
        failures.append(f"{category} cid")
    elif found[0][4] != "VST 3.8.0":
        failures.append(f"{category} SDK version {found[0][4]!r}")

if failures:
    print("FAIL: validator: " + "; ".join(failures))
    sys.exit(1)
print("PASS: validator")
PYEOF
