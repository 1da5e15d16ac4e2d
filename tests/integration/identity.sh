#!/usr/bin/env bash
# The plug-in as a host sees it: factory, classes, parameters in order, buses, MIDI, tail, programs.
set -euo pipefail
source "$(dirname "$0")/common.bash"

echo "check: host 'info' on $bundle"
"$host" info "$bundle" > "$scratch/info.json"

py - "$scratch/info.json" <<'PYEOF'
import json, math, sys

info = json.load(open(sys.argv[1]))
failures = []

def check(what, actual, expected):
    ok = actual == expected
    print(f"  {'ok  ' if ok else 'FAIL'} {what}: {actual!r}" + ("" if ok else f" (expected {expected!r})"))
    if not ok:
        failures.append(what)

def juce_hash_param_id(identifier):
    # The VST3 parameter id JUCE derives from a string identifier (its String::hashCode with the
    # sign bit cleared), so the host-visible id proves the identifier string.
    h = 0
    for c in identifier:
        h = (31 * h + ord(c)) & 0xFFFFFFFF
    return h & 0x7FFFFFFF

print("check: identity")
d, f = info["description"], info["factory"]
check("name", info["name"], "KAVRIN")
check("description name", d["name"], "KAVRIN")
check("vendor", d["vendor"], "Veltharon Varnu")
check("version", d["version"], "1.2.0")
check("category", d["category"], "Fx|Analyzer")
check("factory vendor", f["info"]["vendor"], "Veltharon Varnu")
check("factory url", f["info"]["url"], "")
check("factory email", f["info"]["email"], "")
check("factory flags (Unicode)", f["info"]["flags"], 16)

print("check: the component and the controller class, in that order")
expected_classes = [
    ("Audio Module Class", "ABCDEF019182FAEB566C74684B76726E"),
    ("Component Controller Class", "ABCDEF011234ABCD566C74684B76726E"),
]
for i, (category, cid) in enumerate(expected_classes):
    c = f["classes"][i] if i < len(f["classes"]) else {}
    check(f"class {i} category", c.get("category"), category)
    check(f"class {i} cid", c.get("cid"), cid)
    check(f"class {i} name", c.get("name"), "KAVRIN")
    check(f"class {i} vendor", c.get("vendor"), "Veltharon Varnu")
    check(f"class {i} version", c.get("version"), "1.2.0")
    check(f"class {i} sdk version", c.get("sdkVersion"), "VST 3.8.0")
    check(f"class {i} sub-categories", c.get("subCategories"), "Fx|Analyzer")
    check(f"class {i} cardinality", c.get("cardinality"), 0x7FFFFFFF)
    check(f"class {i} flags", c.get("classFlags"), 0)

print("check: MIDI, tail, latency, buses")
check("accepts MIDI", info["acceptsMidi"], False)
check("produces MIDI", info["producesMidi"], False)
check("tail seconds", info["tailSeconds"], 0.0)
check("latency samples", info["latencySamples"], 0)
for direction, name in (("inputs", "Input"), ("outputs", "Output")):
    buses = info["buses"][direction]
    check(f"{direction} bus count", len(buses), 1)
    if buses:
        check(f"{direction} bus name", buses[0]["name"], name)
        check(f"{direction} bus layout", buses[0]["layout"], "Stereo")
        check(f"{direction} bus enabled by default", buses[0]["enabledByDefault"], True)

print("check: programs: one program with an empty name")
lists = info["programs"]["vst3ProgramLists"] or []
check("program list count", len(lists), 1)
if lists:
    check("program names", lists[0]["names"], [""])

print("check: parameters in host order")
# identifier, name, kind, default, (start, end, skew) or choices
table = [
    ("display_mode",    "Display Mode",    "choice", "RMS",  ["WAVE", "RMS", "PEAK", "LISSA"]),
    ("window_sec",      "Window",          "float",  2.0,    (0.5, 30.0, 0.5)),
    ("loudness_target", "Loudness Target", "choice", "OFF",  ["OFF", "-14 LUFS", "-23 LUFS"]),
    ("floor_db",        "Floor",           "float",  -60.0,  (-120.0, -20.0, 1.0)),
    ("ceil_db",         "Ceiling",         "float",  6.0,    (0.0, 12.0, 1.0)),
    ("headroom_db",     "Headroom",        "float",  -18.0,  (-24.0, 0.0, 1.0)),
    ("show_grid",       "Grid",            "bool",   True,   None),
    ("show_fill",       "Fill",            "bool",   True,   None),
    ("show_peak_hold",  "Peak Hold",       "bool",   True,   None),
    ("stereo_link",     "Stereo Link",     "bool",   False,  None),
    ("attack_ms",       "Attack",          "float",  300.0,  (1.0, 500.0, 0.5)),
    ("release_ms",      "Release",         "float",  300.0,  (50.0, 1000.0, 0.5)),
    ("hold_time_sec",   "Peak Hold Time",  "float",  2.0,    (0.5, 5.0, 0.5)),
]
params = info["parameters"]
check("parameter names", [p["name"] for p in params], [row[1] for row in table] + ["Bypass"])

for (identifier, name, kind, default, extra), p in zip(table, params):
    check(f"{identifier} host id", p["id"], str(juce_hash_param_id(identifier)))
    if kind == "choice":
        check(f"{identifier} default", p["defaultText"], default)
        check(f"{identifier} steps", p["numSteps"], len(extra))
        check(f"{identifier} text at 0 and 1", (p["minText"], p["maxText"]), (extra[0], extra[-1]))
        check(f"{identifier} default position", round(p["default"] * (len(extra) - 1)), extra.index(default))
    elif kind == "bool":
        check(f"{identifier} default", p["defaultText"], "On" if default else "Off")
        check(f"{identifier} steps", p["numSteps"], 2)
    else:
        start, end, skew = extra
        check(f"{identifier} default", float(p["defaultText"]), default)
        check(f"{identifier} range", (float(p["minText"]), float(p["maxText"])), (start, end))
        # The normalised default shows the skew: ((v - start) / (end - start)) ^ skew.
        expected = ((default - start) / (end - start)) ** skew
        check(f"{identifier} normalised default", math.isclose(p["default"], expected, abs_tol=1e-5), True)

if len(params) == len(table) + 1:
    bypass = params[-1]
    check("bypass host id ('byps')", bypass["id"], str(0x62797073))
    check("bypass default", bypass["defaultText"], "Off")

if failures:
    print(f"FAIL: {len(failures)} identity checks failed: {', '.join(failures)}")
    sys.exit(1)
print("PASS: identity")
PYEOF
