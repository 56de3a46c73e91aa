#!/usr/bin/env python3
"""Weaves Sony audio into a video-only MPEG program stream as games lay out their PSS movies:
after the packets of each pack, one private-stream-1 packet per audio stream (sub-stream header
A0 00 NN 00, at most 0x7E0 bytes of the stream), the first carrying the SS2 file's header and a
time stamp. The streams are SS2 files (quavern-cli -OTss2c writes them).

    weave_pss.py VIDEO.MPG OUT.PSS STREAM0.SS2 [STREAM1.SS2 ...]
"""

import sys


def pes_time(ts, prefix=2):
    return bytes([prefix << 4 | ((ts >> 29) & 0x0E) | 1, (ts >> 22) & 0xFF, ((ts >> 14) & 0xFE) | 1,
                  (ts >> 7) & 0xFF, ((ts << 1) & 0xFE) | 1])


def main():
    if len(sys.argv) < 4:
        print(__doc__.strip())
        return 2
    video = open(sys.argv[1], "rb").read()
    if video.endswith(b"\x00\x00\x01\xb9"):
        video = video[:-4]
    streams = [open(path, "rb").read() for path in sys.argv[3:]]
    packs = []
    at = video.find(b"\x00\x00\x01\xba")
    while at >= 0:
        following = video.find(b"\x00\x00\x01\xba", at + 4)
        packs.append(video[at:following if following >= 0 else len(video)])
        at = following
    used = [0] * len(streams)
    out = bytearray()
    for i, pack in enumerate(packs):
        out += pack
        for k, stream in enumerate(streams):
            chunk = stream[used[k]:used[k] + 0x7E0]
            if not chunk:
                continue
            header = b"\x81\x80\x0b" + pes_time(9000 + i * 3600) + b"\xff" * 6
            body = header + bytes([0xA0, 0, k, 0]) + chunk
            out += b"\x00\x00\x01\xbd" + len(body).to_bytes(2, "big") + body
            used[k] += len(chunk)
    if any(u != len(s) for u, s in zip(used, streams)):
        print("the video has too few packs for the audio", file=sys.stderr)
        return 1
    out += b"\x00\x00\x01\xb9"
    open(sys.argv[2], "wb").write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
