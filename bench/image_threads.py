#!/usr/bin/env python3
"""Searches one disc through its ISO, a `chdman createraw` CHD, a `chdman createcd` CHD and a
CSO with `reelhound-cli search --method 2`, decoding on 1 and on 2 threads (REELHOUND_THREADS),
and prints the best wall time of a few runs, MB/s of the disc, and the 2-thread speed-up. The
search of a 1 MiB image beside them is what every run pays before and after its reading (the
program's start and its libraries), on one thread whatever the count.

The cores of a virtual machine need not be equally fast (a host's other guests share them). With
taskset, one thread is also timed on each of the first two cores alone, and "bound" is the
speed-up two threads would reach if the work split perfectly between those two cores at those
speeds: 1-thread time x (1/time on core 0 + 1/time on core 1).

Usage: bench/image_threads.py [--cli build/native/bin/reelhound-cli] [--size-mb 300] [--runs 3]
       [--work DIR]   (DIR keeps the images between runs; default: a temporary folder)
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib


def make_disc(work, size_mb):
    """An ISO of an MPEG-2 program stream and filler text: compressible as game discs are."""
    iso = os.path.join(work, "disc.iso")
    if os.path.exists(iso):
        return iso
    root = os.path.join(work, "root")
    os.makedirs(os.path.join(root, "MOVIE"), exist_ok=True)
    movie = os.path.join(root, "MOVIE", "OPENING.PSS")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x448:rate=25",
                    "-t", "60", "-c:v", "mpeg2video", "-b:v", "4M", "-f", "vob", movie], check=True)
    words = [b"PSS", b"MOVIE", b"STREAM", b"SECTOR", b"DISC", b"AUDIO", b"VIDEO", b"GAME", b"LEVEL", b"DATA"]
    rng = random.Random(1)
    left = size_mb * 1024 * 1024 - os.path.getsize(movie)
    part = 0
    while left > 0:
        chunk = min(left, 64 * 1024 * 1024)
        with open(os.path.join(root, "DATA%02d.BIN" % part), "wb") as out:
            block = b" ".join(rng.choice(words) for _ in range(200000))
            noise = bytes(rng.getrandbits(8) for _ in range(256 * 1024))
            written = 0
            while written < chunk:
                piece = (block + noise)[: chunk - written]
                out.write(piece)
                written += len(piece)
        left -= chunk
        part += 1
    subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-o", iso, root], check=True)
    shutil.rmtree(root)
    return iso


def write_cso(iso, cso, block_size=2048):
    """CSO version 1: 24-byte header, index of block positions, raw-deflated blocks."""
    if os.path.exists(cso):
        return
    total = os.path.getsize(iso)
    blocks = (total + block_size - 1) // block_size
    index = []
    with open(iso, "rb") as src, open(cso, "wb") as out:
        out.write(b"CISO" + struct.pack("<IQIBB2x", 24, total, block_size, 1, 0))
        out.write(b"\0" * 4 * (blocks + 1))
        for _ in range(blocks):
            data = src.read(block_size)
            packer = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = packer.compress(data) + packer.flush()
            index.append(out.tell() | (0x80000000 if len(packed) >= len(data) else 0))
            out.write(data if len(packed) >= len(data) else packed)
        index.append(out.tell())
        out.seek(24)
        out.write(struct.pack("<%dI" % len(index), *index))


def chdman(args, path):
    if not os.path.exists(path):
        subprocess.run(["chdman"] + args + ["-o", path], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)


def best_search(cli, image, threads, runs, cpu=None):
    env = dict(os.environ, REELHOUND_THREADS=str(threads))
    pin = ["taskset", "-c", str(cpu)] if cpu is not None else []
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        result = subprocess.run(pin + [cli, "search", image, "--method", "2"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT)
        elapsed = time.perf_counter() - start
        if result.returncode != 0:
            sys.exit("search failed on %s:\n%s" % (image, result.stdout.decode(errors="replace")[-2000:]))
        best = elapsed if best is None else min(best, elapsed)
    return best


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default="build/native/bin/reelhound-cli")
    parser.add_argument("--size-mb", type=int, default=300)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--work")
    args = parser.parse_args()
    work = args.work or tempfile.mkdtemp(prefix="image-threads-")
    os.makedirs(work, exist_ok=True)
    iso = make_disc(work, args.size_mb)
    images = [("ISO", iso)]
    raw = os.path.join(work, "createraw.chd")
    chdman(["createraw", "-f", "-i", iso, "-hs", "8192", "-us", "2048"], raw)
    images.append(("CHD createraw", raw))
    cd = os.path.join(work, "createcd.chd")
    chdman(["createcd", "-f", "-i", iso], cd)
    images.append(("CHD createcd", cd))
    cso = os.path.join(work, "disc.cso")
    write_cso(iso, cso)
    images.append(("CSO", cso))

    tiny = os.path.join(work, "tiny.iso")
    with open(iso, "rb") as src, open(tiny, "wb") as out:
        out.write(src.read(1024 * 1024))
    megabytes = os.path.getsize(iso) / 1e6
    print("search --method 2 of a %.0f MB disc on %d cores (best of %d runs)" % (megabytes, os.cpu_count(), args.runs))
    print("start: a search of a 1 MiB image takes %.2fs" % best_search(args.cli, tiny, 1, args.runs))
    pinned = shutil.which("taskset") is not None and len(os.sched_getaffinity(0)) >= 2
    print("%-15s %10s %10s %10s %10s %8s %8s" % ("image", "1 thread", "MB/s", "2 threads", "MB/s", "speed-up", "bound"))
    for name, path in images:
        one = best_search(args.cli, path, 1, args.runs)
        two = best_search(args.cli, path, 2, args.runs)
        bound = "-"
        if pinned and name != "ISO":  # nothing to decode: the ISO's search reads the page cache
            cores = sorted(os.sched_getaffinity(0))[:2]
            alone = [best_search(args.cli, path, 1, args.runs, cpu) for cpu in cores]
            bound = "%7.2fx" % (one * sum(1 / t for t in alone))
        print("%-15s %9.2fs %10.1f %9.2fs %10.1f %7.2fx %8s" % (name, one, megabytes / one, two, megabytes / two,
                                                               one / two, bound))
    if not args.work:
        shutil.rmtree(work)


if __name__ == "__main__":
    main()
