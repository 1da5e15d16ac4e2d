#!/usr/bin/env python3
"""Markdown tables of the display benchmarks' "framePercent" from Google Benchmark JSON.

  KavrinBenchmarks --benchmark_filter='WaveformDisplay|Editor' --benchmark_out=run.json
  python3 tools/display_benchmark_table.py run.json      (or "-" / nothing: standard input,
                                                           e.g. from --benchmark_format=json)

Runs nothing itself. Prints, for WaveformDisplay_Paint and Editor_Frame, the own and the
framework trace renderers side by side with their ratio (own / framework) per view, then for
each mode, signal, scale and renderer the 30 s / 0.5 s window ratio of the display's paint.
With repetitions, the medians (entries named *_median) are used.
"""

import json
import re
import sys

MODES = {0: "WAVE", 1: "RMS", 2: "PEAK", 3: "LISSA"}
SIGNALS = {0: "noise", 1: "loud", 2: "quiet", 3: "bursts", 4: "clicks", 5: "clicks-noise", 6: "mono",
           7: "antiphase", 8: "onesided", 9: "dc", 10: "sine",
           11: "quadrature"}
RENDERERS = {0: "own", 1: "framework"}


def load(text):
    # On standard output other benchmarks' own prints can sit around and inside the document,
    # even right after a closing bracket; every line of the document itself is indented or a
    # bracket, and nothing follows a closing bracket but a comma.
    lines = []
    for line in text.splitlines():
        if line[:1] not in ("", " ", "\t", ",", "{", "}", "[", "]"):
            continue
        closing = re.match(r"^\s*[}\]],?", line)
        lines.append(closing.group(0) if closing else line)

    kept = "\n".join(lines)
    start = kept.find("{")
    if start < 0:
        sys.exit("no JSON document in the input")
    document, _ = json.JSONDecoder().raw_decode(kept[start:])
    return document


def frame_percents(document):
    """{(family, args): framePercent}, from the medians when there are any."""
    entries = document.get("benchmarks", [])
    has_medians = any(e.get("aggregate_name") == "median" for e in entries)
    values = {}

    for e in entries:
        if "framePercent" not in e:
            continue
        if has_medians and e.get("aggregate_name") != "median":
            continue
        if not has_medians and e.get("run_type") == "aggregate":
            continue

        name = e.get("run_name") or e["name"]
        parts = name.split("/")
        args = {}
        for part in parts[1:]:
            key, sep, value = part.partition(":")
            if sep and value.lstrip("-").isdigit():
                args[key] = int(value)

        key = (parts[0], tuple(sorted(args.items())))
        # Repetitions reported without aggregates: their (lower) median below.
        values.setdefault(key, []).append(float(e["framePercent"]))

    return {k: sorted(v)[(len(v) - 1) // 2] for k, v in values.items()}


def fmt(value):
    return "–" if value is None else f"{value:.1f}"


def ratio(a, b):
    return "–" if a is None or b is None or b == 0 else f"{a / b:.2f}"


def view_table(values, family, columns):
    order = [key for key, _, _ in columns]
    views = sorted({tuple((k, v) for k, v in args if k != "renderer")
                    for fam, args in values if fam == family},
                   key=lambda view: [dict(view).get(k, 0) for k in order])
    if not views:
        return []

    lines = [f"### {family}: framePercent", "",
             "| " + " | ".join(title for _, title, _ in columns) + " | own | framework | own / framework |",
             "|" + "---|" * len(columns) + "---:|---:|---:|"]

    for view in views:
        own = values.get((family, tuple(sorted(view + (("renderer", 0),)))))
        framework = values.get((family, tuple(sorted(view + (("renderer", 1),)))))
        d = dict(view)
        cells = [show(d.get(key)) for key, _, show in columns]
        lines.append("| " + " | ".join(cells) + f" | {fmt(own)} | {fmt(framework)} | {ratio(own, framework)} |")

    return lines + [""]


def window_table(values):
    family = "WaveformDisplay_Paint"
    rows = sorted({(d["mode"], d["signal"], d["scale"], d["renderer"])
                   for fam, args in values if fam == family
                   for d in [dict(args)]})
    if not rows:
        return []

    lines = ["### WaveformDisplay_Paint: 30 s window / 0.5 s window", "",
             "| mode | signal | scale | renderer | 0.5 s | 30 s | 30 s / 0.5 s |",
             "|---|---|---|---|---:|---:|---:|"]

    for mode, signal, scale, renderer in rows:
        def at(window):
            return values.get((family, tuple(sorted({"mode": mode, "signal": signal, "scale": scale,
                                                      "renderer": renderer, "window": window}.items()))))
        short, long = at(5), at(300)
        lines.append(f"| {MODES.get(mode, mode)} | {SIGNALS.get(signal, signal)} | {scale} | "
                     f"{RENDERERS.get(renderer, renderer)} | {fmt(short)} | {fmt(long)} | {ratio(long, short)} |")

    return lines + [""]


def main():
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and sys.argv[1] in ("-h", "--help")):
        sys.exit(__doc__)

    if len(sys.argv) == 2 and sys.argv[1] != "-":
        with open(sys.argv[1], encoding="utf-8") as f:
            text = f.read()
    else:
        text = sys.stdin.read()

    values = frame_percents(load(text))

    mode = ("mode", "mode", lambda v: MODES.get(v, str(v)))
    signal = ("signal", "signal", lambda v: SIGNALS.get(v, str(v)))
    scale = ("scale", "scale", str)
    window = ("window", "window", lambda v: f"{v / 10:g} s")

    lines = (view_table(values, "WaveformDisplay_Paint", [mode, signal, scale, window])
             + view_table(values, "Editor_Frame", [mode, signal, scale])
             + window_table(values))

    if not lines:
        sys.exit("no WaveformDisplay_Paint or Editor_Frame results with framePercent in the input")

    print("\n".join(lines).rstrip())


if __name__ == "__main__":
    main()
