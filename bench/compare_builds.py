#!/usr/bin/env python3
"""Side-by-side speed of two builds: runs the same Google Benchmark programs from two bin folders in
alternation (old, new, old, new, ...) so that a busy machine slows both alike, and prints, per
benchmark, the ratio new/old of the best and of the median CPU time (above 1: the new build is slower).

    bench/compare_builds.py OLD_BIN NEW_BIN [ROUNDS] [PROGRAM[:FILTER] ...]

Without programs it compares the decode, encode, conversion and search benchmarks.
"""

import json
import statistics
import subprocess
import sys
from collections import defaultdict

DEFAULT_PROGRAMS = [
    "codec_bench",
    "quavern_bench",
    "reelhound_search_bench:BM_Search/",
]


def run(binary, bench_filter):
    command = [binary, "--benchmark_format=json"]
    if bench_filter:
        command.append("--benchmark_filter=" + bench_filter)
    out = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    times = {}
    for row in json.loads(out)["benchmarks"]:
        if row.get("run_type", "iteration") != "iteration":
            continue
        times[row["name"]] = row["cpu_time"]
    return times


def main():
    if len(sys.argv) < 3:
        print(__doc__.strip())
        return 2
    old_bin, new_bin = sys.argv[1], sys.argv[2]
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    programs = sys.argv[4:] or DEFAULT_PROGRAMS
    samples = {"old": defaultdict(list), "new": defaultdict(list)}
    for entry in programs:
        program, _, bench_filter = entry.partition(":")
        for _ in range(rounds):
            for side, folder in (("old", old_bin), ("new", new_bin)):
                for name, cpu in run(f"{folder}/{program}", bench_filter).items():
                    samples[side][f"{program} {name}"].append(cpu)
    print(f"{'benchmark':70} {'best':>6} {'median':>7}")
    for name in samples["old"]:
        old, new = samples["old"][name], samples["new"].get(name)
        if not new:
            continue
        best = min(new) / min(old)
        median = statistics.median(new) / statistics.median(old)
        print(f"{name:70} {best:6.3f} {median:7.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
