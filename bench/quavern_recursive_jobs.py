#!/usr/bin/env python3
"""Folder conversion with one job against two: a tree of short WAV files (made once with ffmpeg,
then copied) converted by `quavern-cli --recursive` with -j 1 and -j 2, alternating, into fresh
output folders; prints the best wall time of each and the speed-up (-j 1 time / -j 2 time).

    bench/quavern_recursive_jobs.py [QUAVERN_CLI] [FILES] [ROUNDS] [--to FORMAT]

Defaults: build/native/bin/quavern-cli, 2000 files, 3 rounds, --to vag (each file is encoded).
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time


def main():
    args = [a for a in sys.argv[1:]]
    to = "vag"
    if "--to" in args:
        at = args.index("--to")
        to = args[at + 1]
        del args[at:at + 2]
    cli = args[0] if len(args) > 0 else "build/native/bin/quavern-cli"
    count = int(args[1]) if len(args) > 1 else 2000
    rounds = int(args[2]) if len(args) > 2 else 3
    work = tempfile.mkdtemp(prefix="quavern-jobs-")
    try:
        tree = os.path.join(work, "in")
        sample = os.path.join(work, "sample.wav")
        subprocess.run(["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=22050:duration=0.5", "-ac", "1", sample], check=True)
        for i in range(count):
            folder = os.path.join(tree, "f%02d" % (i % 40))
            os.makedirs(folder, exist_ok=True)
            shutil.copyfile(sample, os.path.join(folder, "s%04d.wav" % i))
        best = {1: None, 2: None}
        for r in range(rounds):
            for jobs in (1, 2):
                out = os.path.join(work, "out")
                shutil.rmtree(out, ignore_errors=True)
                start = time.perf_counter()
                result = subprocess.run([cli, "--recursive", tree, out, "--to", to, "-j", str(jobs)],
                                        capture_output=True, text=True)
                elapsed = time.perf_counter() - start
                if result.returncode != 0:
                    print(result.stdout, result.stderr)
                    return 1
                print("round %d, -j %d: %.3f s  (%s)" % (r + 1, jobs, elapsed, result.stdout.strip().splitlines()[-1]))
                if best[jobs] is None or elapsed < best[jobs]:
                    best[jobs] = elapsed
        print("%d files, --to %s: best -j 1 %.3f s, best -j 2 %.3f s, speed-up %.2fx on %d cores"
              % (count, to, best[1], best[2], best[1] / best[2], os.cpu_count() or 0))
        return 0
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
