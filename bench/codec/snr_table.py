#!/usr/bin/env python3
"""SNR of quavern-cli's two ADPCM encoders, decoded by ffmpeg's adpcm_psx decoder.

    bench/codec/snr_table.py build/native/bin/quavern-cli [seconds] [--ceiling build/native/bin/search_ceiling]
                             [--speed build/native/bin/encode_speed]

Makes the test signals (5 s by default; 44.1 kHz mono, and a 48 kHz stereo set pairing two
signals per file), encodes each with --quality standard and --quality high (mono to VAG, stereo to
SS2 ADPCM), decodes with ffmpeg and prints the SNR against the source beside the figures of the
other public encoder; the column `ours` is `high` decoded by quavern-cli itself. With --ceiling, a last column gives what an exhaustive search reaches on each
signal (every filter and shift per block, a wide beam over the nibbles; minutes per signal).
With --speed, two more give the encoders' speed on each signal (one channel of it), in MB of input
PCM per second of processor time (`high` and `standard`), as encode_speed measures it.
Plain python3; needs ffmpeg on the PATH.
"""

import array
import math
import os
import random
import subprocess
import sys
import tempfile
import wave

FULL_SCALE = 32767.0

# The other public encoder's figures after the same decoder (mono; stereo).
OTHER_MONO = {"sine": 54.8, "sweep": 30.7, "pink": 25.6, "tonemix": 47.6, "square": 23.3}
OTHER_STEREO = {"sine": 47.1, "tonemix": 43.5, "sweep": 30.9, "pink": 26.0, "square": 23.9}
# Stereo files: left and right signal.
STEREO_PAIRS = [("sine", "tonemix"), ("sweep", "pink"), ("square", "silence")]


def to_pcm(values):
    return array.array("h", (max(-32768, min(32767, int(round(v)))) for v in values))


def sine(rate, n):
    w = 2 * math.pi * 440 / rate
    return to_pcm(0.8 * FULL_SCALE * math.sin(w * i) for i in range(n))


def log_sweep(rate, n):
    f0, f1, seconds = 20.0, 20000.0, n / rate
    k = math.log(f1 / f0)
    return to_pcm(0.7 * FULL_SCALE * math.sin(2 * math.pi * f0 * seconds / k * (math.exp(i / rate / seconds * k) - 1))
                  for i in range(n))


def pink(rate, n):
    # White noise through a sum of first-order low-passes (-3 dB per octave), scaled to -18 dBFS RMS.
    rng = random.Random(1234)
    b = [0.0] * 7
    out = []
    for _ in range(n):
        white = rng.uniform(-1, 1)
        b[0] = 0.99886 * b[0] + white * 0.0555179
        b[1] = 0.99332 * b[1] + white * 0.0750759
        b[2] = 0.96900 * b[2] + white * 0.1538520
        b[3] = 0.86650 * b[3] + white * 0.3104856
        b[4] = 0.55000 * b[4] + white * 0.5329522
        b[5] = -0.7616 * b[5] - white * 0.0168980
        out.append(b[0] + b[1] + b[2] + b[3] + b[4] + b[5] + b[6] + white * 0.5362)
        b[6] = white * 0.115926
    rms = math.sqrt(sum(v * v for v in out) / n)
    target = FULL_SCALE * 10 ** (-18 / 20)
    return to_pcm(v * target / rms for v in out)


def tone_mix(rate, n):
    # Notes of four harmonics (1, 1/2, 1/3, 1/4), 10 ms attack, exp(-5 t) decay, four a second.
    notes = [261.63, 329.63, 392.00, 523.25, 440.00, 349.23, 293.66, 196.00]
    out = [0.0] * n
    step = rate // 4
    attack = int(0.010 * rate)
    length = rate  # a note is inaudible after a second (exp(-5))
    for index, start in enumerate(range(0, n, step)):
        f = notes[index % len(notes)]
        ws = [2 * math.pi * f * h / rate for h in (1, 2, 3, 4)]
        for i in range(min(length, n - start)):
            env = (i / attack if i < attack else 1.0) * math.exp(-5 * i / rate)
            out[start + i] += env * (math.sin(ws[0] * i) + math.sin(ws[1] * i) / 2 + math.sin(ws[2] * i) / 3
                                     + math.sin(ws[3] * i) / 4)
    peak = max(abs(v) for v in out)
    return to_pcm(v * 0.7 * FULL_SCALE / peak for v in out)


def square(rate, n):
    period = rate / 441.0
    return array.array("h", (32767 if (i % period) < period / 2 else -32768 for i in range(n)))


def silence(rate, n):
    return array.array("h", bytes(2 * n))


GENERATORS = {"sine": sine, "sweep": log_sweep, "pink": pink, "tonemix": tone_mix, "square": square,
              "silence": silence}


def write_wav(path, rate, channels, pcm):
    with wave.open(path, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())


def ffmpeg_decode(path, raw):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", "s16le", "-acodec", "pcm_s16le", raw],
                   check=True)
    out = array.array("h")
    with open(raw, "rb") as f:
        out.frombytes(f.read())
    return out


def ours_decode(cli, path, wav):
    subprocess.run([cli, "-q", "-OTWAVU", path, wav], check=True)
    with wave.open(wav, "rb") as w:
        out = array.array("h")
        out.frombytes(w.readframes(w.getnframes()))
    return out


def snr_db(reference, test):
    n = min(len(reference), len(test))
    signal = sum(float(r) * r for r in reference[:n])
    error = sum(float(r - t) * (r - t) for r, t in zip(reference[:n], test[:n]))
    if error == 0:
        return math.inf
    if signal == 0:
        return -math.inf
    return 10 * math.log10(signal / error)


def encode(cli, source, output, kind, quality):
    subprocess.run([cli, "-q", "-OT" + kind, "--quality", quality, source, output], check=True)


def search_ceiling(tool, pcm, tmp):
    raw = os.path.join(tmp, "ceiling.raw")
    with open(raw, "wb") as f:
        f.write(pcm.tobytes())
    out = subprocess.run([tool, raw], check=True, capture_output=True, text=True).stdout.strip()
    return math.inf if out == "exact" else float(out)


def encode_speed(tool, pcm, tmp):
    raw = os.path.join(tmp, "speed.raw")
    with open(raw, "wb") as f:
        f.write(pcm.tobytes())
    rates = []
    for flags in ([], ["--standard"]):
        out = subprocess.run([tool] + flags + [raw], check=True, capture_output=True, text=True).stdout.split()
        rates.append(float(out[-1]))
    return rates


def fmt(v):
    return "exact" if v == math.inf else "%.1f" % v


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    args = sys.argv[1:]
    ceiling_tool = None
    if "--ceiling" in args:
        at = args.index("--ceiling")
        ceiling_tool = args[at + 1]
        del args[at:at + 2]
    speed_tool = None
    if "--speed" in args:
        at = args.index("--speed")
        speed_tool = args[at + 1]
        del args[at:at + 2]
    cli = args[0]
    seconds = float(args[1]) if len(args) > 1 else 5.0
    ceiling = (lambda pcm: search_ceiling(ceiling_tool, pcm, tmp)) if ceiling_tool else (lambda pcm: None)
    speed = (lambda pcm: encode_speed(speed_tool, pcm, tmp)) if speed_tool else (lambda pcm: None)
    rows = []
    with tempfile.TemporaryDirectory() as tmp:
        n = int(44100 * seconds)
        for name in ["sine", "sweep", "pink", "tonemix", "square", "silence"]:
            pcm = GENERATORS[name](44100, n)
            src = os.path.join(tmp, name + ".wav")
            write_wav(src, 44100, 1, pcm)
            snrs = []
            for quality in ("standard", "high"):
                vag = os.path.join(tmp, "%s_%s.vag" % (name, quality))
                encode(cli, src, vag, "vagc", quality)
                # ffmpeg starts a VAG's audio at byte 48, so the silent block that closes the
                # 64-byte header comes out as 28 leading zero samples.
                decoded = ffmpeg_decode(vag, vag + ".raw")[28:]
                snrs.append(snr_db(pcm, decoded))
            snrs.append(snr_db(pcm, ours_decode(cli, vag, vag + ".wav")))
            rows.append(("mono", name, OTHER_MONO.get(name), snrs, ceiling(pcm), speed(pcm)))
        n = int(48000 * seconds)
        for left_name, right_name in STEREO_PAIRS:
            left = GENERATORS[left_name](48000, n)
            right = GENERATORS[right_name](48000, n)
            pcm = array.array("h", bytes(4 * n))
            pcm[0::2] = left
            pcm[1::2] = right
            src = os.path.join(tmp, "%s_%s.wav" % (left_name, right_name))
            write_wav(src, 48000, 2, pcm)
            per_quality = []
            for quality in ("standard", "high"):
                ss2 = os.path.join(tmp, "%s_%s_%s.ss2" % (left_name, right_name, quality))
                encode(cli, src, ss2, "ss2c", quality)
                decoded = ffmpeg_decode(ss2, ss2 + ".raw")
                per_quality.append((snr_db(left, decoded[0::2]), snr_db(right, decoded[1::2])))
            decoded = ours_decode(cli, ss2, ss2 + ".wav")
            per_quality.append((snr_db(left, decoded[0::2]), snr_db(right, decoded[1::2])))
            for channel, name in enumerate((left_name, right_name)):
                label = "stereo %s" % ("L" if channel == 0 else "R")
                rows.append((label, name, OTHER_STEREO.get(name), [q[channel] for q in per_quality],
                             ceiling((left, right)[channel]), speed((left, right)[channel])))
    print("SNR in dB after ffmpeg's adpcm_psx decoder, %.1f s per signal" % seconds)
    print(("%-9s %-8s %8s %9s %8s %10s %8s %8s" % ("set", "signal", "other", "standard", "high", "high-other",
                                                   "ours", "ceiling" if ceiling_tool else "")
           + (" %10s %10s" % ("MB/s high", "MB/s std") if speed_tool else "")).rstrip())
    worst = math.inf
    for label, name, other, (standard, high, ours), best, rates in rows:
        margin = "" if other is None else "%+.1f" % (high - other)
        if other is not None:
            worst = min(worst, high - other, ours - other)
        line = "%-9s %-8s %8s %9s %8s %10s %8s %8s" % (label, name, "" if other is None else "%.1f" % other,
                                                       fmt(standard), fmt(high), margin, fmt(ours),
                                                       "" if best is None else fmt(best))
        if rates is not None:
            line += " %10.1f %10.1f" % tuple(rates)
        print(line.rstrip())
    print("smallest margin of high over the other encoder (either decoder): %+.1f dB" % worst)


if __name__ == "__main__":
    main()
