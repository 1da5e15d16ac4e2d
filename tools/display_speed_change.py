#!/usr/bin/env python3
"""How much a change costs the display's paint: the work tree against a base commit.

  python3 tools/display_speed_change.py BASE [--filter REGEX] [--rounds N] [--cores 0,2,4,5]
                                             [--min-time S] [--no-instructions]

Builds the benchmarks of BASE (in a git worktree of its own) and of the work tree, in Release,
each in a build folder of its own (build-speed-base, build-speed-work; the dependencies as the
README's commands set them up). Then, for every WaveformDisplay_Paint view whose name matches
REGEX (default: every LISSA view, "mode:3/"), it times three paints on one pinned core: the base's
own renderer, the work tree's own renderer and the work tree's framework renderer, one after
the other in an order that turns round every round, N rounds (default 7). A core's speed drifts
from minute to minute, so only runs side by side are compared: several views run at once, one
per core given.

Beside the times it counts instructions with callgrind, which do not drift: those of the
display's own renderer (TraceRenderer::stroke, fill and end) in one paint after the first, base
and work tree.

Prints one Markdown table: per view the medians of each side's framePercent (a paint as a share
of a 30 Hz frame), work / base, the median of the per-round ratios, work / base by instructions,
the framework's share and own / framework; then the geometric means and the views over 1.10.
"""

import argparse
import concurrent.futures
import json
import math
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

from display_benchmark_table import MODES, SIGNALS

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TRACE_FUNCTIONS = ("TraceRenderer::stroke*", "TraceRenderer::fill*", "TraceRenderer::end*")


def run(command, **kwargs):
    return subprocess.run(command, check=True, **kwargs)


def build(source, folder):
    run(["cmake", "-S", source, "-B", folder, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
         "-DKAVRIN_BUILD_TESTS=ON", "-DKAVRIN_BUILD_BENCHMARKS=ON"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", folder, "--parallel", str(os.cpu_count() or 2), "--target", "KavrinBenchmarks"],
        stdout=subprocess.DEVNULL)
    return os.path.join(folder, "KavrinBenchmarks")


def build_base(base):
    # Named in this repository: in the worktree, HEAD and the like would mean the worktree's own.
    base = run(["git", "-C", ROOT, "rev-parse", "--verify", base + "^{commit}"], capture_output=True,
               text=True).stdout.strip()
    worktree = os.path.join(ROOT, "build-speed-base", "source")
    if os.path.isdir(worktree):
        run(["git", "-C", worktree, "checkout", "--quiet", "--detach", base])
    else:
        run(["git", "-C", ROOT, "worktree", "add", "--quiet", "--detach", worktree, base])
    return build(worktree, os.path.join(ROOT, "build-speed-base", "build"))


def views(binary, pattern):
    listed = run([binary, "--benchmark_list_tests", "--benchmark_filter=WaveformDisplay_Paint/renderer:0/"],
                 capture_output=True, text=True).stdout.split()
    return [name for name in listed if re.search(pattern, name)]


def exact(name):
    return "--benchmark_filter=^" + re.escape(name) + "$"


def frame_percent(core, binary, name, min_time):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "run.json")
        run(["taskset", "-c", str(core), binary, exact(name), "--benchmark_min_time=" + str(min_time),
             "--benchmark_out=" + out, "--benchmark_out_format=json"], stdout=subprocess.DEVNULL)
        with open(out) as f:
            return json.load(f)["benchmarks"][0]["framePercent"]


def instructions(binary, name):
    """The own renderer's instructions in one paint, counted by callgrind. With a minimum time
    of zero the benchmark paints twice, once to warm up (its storage grows then) and once timed;
    a dump as each paint begins leaves the last paint alone in the final file."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "callgrind.out")
        toggles = ["--toggle-collect=" + f for f in TRACE_FUNCTIONS]
        run(["valgrind", "--tool=callgrind", "--collect-atstart=no", *toggles, "--dump-before=TraceRenderer::begin*",
             "--callgrind-out-file=" + out, binary, exact(name), "--benchmark_min_time=0"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        with open(out) as f:
            return max(int(line.split()[1]) for line in f if line.startswith(("summary:", "totals:")))


def measure(core, binaries, name, in_base, rounds, min_time, count):
    """A view the base has no benchmark for (a signal added since) is timed in the work tree only."""
    base, work = binaries
    framework = name.replace("renderer:0/", "renderer:1/")
    runs = [(base, name), (work, name), (work, framework)]
    times = {0: [], 1: [], 2: []}
    for r in range(rounds):
        # Each first in turn, forwards and backwards.
        order = [(r + k) % 3 for k in range(3)]
        for i in (order if (r // 3) % 2 == 0 else order[::-1]):
            if i > 0 or in_base:
                times[i].append(frame_percent(core, runs[i][0], runs[i][1], min_time))
    result = {"base": times[0], "work": times[1], "framework": times[2]}
    if count and in_base:
        result["instructions"] = (instructions(base, name), instructions(work, name))
    return name, result


def label(name):
    fields = {key: int(value) for key, value in re.findall(r"(\w+):(\d+)", name)}
    return "%s %s %g s x%s" % (MODES.get(fields.get("mode"), "?"), SIGNALS.get(fields.get("signal"), "?"),
                               fields.get("window", 0) / 10, fields.get("scale"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("base", help="the commit to compare the work tree with")
    parser.add_argument("--filter", default="mode:3/", help="views whose benchmark name matches (regex)")
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--cores", default="0,2,4,5", help="cores to pin views to, one view at a time on each")
    parser.add_argument("--min-time", type=float, default=0.1, help="--benchmark_min_time of each run")
    parser.add_argument("--no-instructions", action="store_true", help="leave out the callgrind counts")
    args = parser.parse_args()

    for tool in ["taskset"] + ([] if args.no_instructions else ["valgrind"]):
        if shutil.which(tool) is None:
            sys.exit(tool + " is needed (Debian: util-linux, valgrind)")

    run(["bash", os.path.join(ROOT, "tools", "deps.sh"), "--test"])
    binaries = (build_base(args.base), build(ROOT, os.path.join(ROOT, "build-speed-work")))
    names = views(binaries[1], args.filter)
    in_base = set(views(binaries[0], args.filter))
    if not names:
        sys.exit("no view matches " + args.filter)

    cores = [int(c) for c in args.cores.split(",")]
    with concurrent.futures.ThreadPoolExecutor(len(cores)) as pool:
        free = list(cores)
        futures = {}
        results = {}
        pending = list(names)
        while pending or futures:
            while pending and free:
                core = free.pop()
                name = pending.pop(0)
                futures[pool.submit(measure, core, binaries, name, name in in_base, args.rounds, args.min_time,
                                    not args.no_instructions)] = core
            done, _ = concurrent.futures.wait(futures, return_when=concurrent.futures.FIRST_COMPLETED)
            for future in done:
                free.append(futures.pop(future))
                name, result = future.result()
                results[name] = result
                print("measured " + label(name), file=sys.stderr)

    print("| view | base % | work % | work/base | median of round ratios | instructions work/base "
          "| framework % | own/framework |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|")
    time_ratios, count_ratios, over = [], [], []
    for name in names:
        r = results[name]
        work, framework = (statistics.median(r[k]) for k in ("work", "framework"))
        counts = r.get("instructions")
        count_ratio = counts[1] / counts[0] if counts else None
        if r["base"]:
            base = statistics.median(r["base"])
            ratio = work / base
            paired = statistics.median(w / b for w, b in zip(r["work"], r["base"]))
            time_ratios.append(ratio)
            if ratio > 1.10 or (count_ratio or 0) > 1.10:
                over.append(label(name))
            compared = "%.2f | %.2f | %.3f%s | %.3f" % (base, work, ratio, " **" if ratio > 1.10 else "", paired)
        else:
            compared = "- | %.2f | - | -" % work
        if count_ratio is not None:
            count_ratios.append(count_ratio)
        print("| %s | %s | %s | %.2f | %.2f |" % (
            label(name), compared, "%.3f" % count_ratio if count_ratio is not None else "-", framework,
            work / framework))

    geomean = lambda values: math.exp(sum(math.log(v) for v in values) / len(values))
    print()
    print("geometric mean work/base: time %.3f%s" % (
        geomean(time_ratios), ", instructions %.3f" % geomean(count_ratios) if count_ratios else ""))
    print("views over 1.10: " + (", ".join(over) if over else "none"))


if __name__ == "__main__":
    main()
