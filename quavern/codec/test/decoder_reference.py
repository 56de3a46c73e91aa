#!/usr/bin/env python3
"""Where the figures of AdpcmDecoder.LongStreamMatchesAnIndependentDecoding come from.

Decodes the test's pseudo-random stream from the public description of Sony ADPCM in Python's
own doubles (each product and sum rounded on its own, as the format's reference arithmetic asks)
and prints the FNV-1a hash of the samples, the final history as hex doubles, and how many
samples were clamped or came near full scale. Run: python3 decoder_reference.py
"""
import math
import struct

WEIGHTS = [(0, 0), (60, 0), (115, -52), (98, -55), (122, -60)]  # sixty-fourths


def lcg(x):
    return (x * 1664525 + 1013904223) & 0xFFFFFFFF


def stream(count, seed):
    x, blocks = seed, []
    for _ in range(count):
        x = lcg(x)
        block = [((x >> 8) % 5) << 4 | ((x >> 16) % 13), 0]
        for _ in range(14):
            x = lcg(x)
            block.append(x >> 24)
        blocks.append(block)
    return blocks


def decode(blocks):
    s1 = s2 = 0.0
    pcm, clamped, near = [], 0, 0
    for block in blocks:
        c1, c2 = (w / 64.0 for w in WEIGHTS[block[0] >> 4])
        shift = block[0] & 15
        for k in range(28):
            nibble = (block[2 + k // 2] >> (4 if k % 2 else 0)) & 15
            v = float((nibble - 16 if nibble >= 8 else nibble) * 4096 >> shift)
            d = (s2 * c2 + s1 * c1) + v
            t = d + 0.5
            sample = 32767 if t >= 32767.0 else -32768 if t <= -32768.0 else int(t)
            clamped += sample != math.trunc(t)
            near += abs(sample) > 30000
            pcm.append(sample)
            s2, s1 = s1, d
    return pcm, s1, s2, clamped, near


def fnv1a(pcm):
    h = 0xCBF29CE484222325
    for byte in b"".join(struct.pack("<h", s) for s in pcm):
        h = ((h ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return h


pcm, s1, s2, clamped, near = decode(stream(20000, 7))
print(f"hash 0x{fnv1a(pcm):016X} s1 {s1.hex()} s2 {s2.hex()} clamped {clamped} near {near} first {pcm[:6]}")
