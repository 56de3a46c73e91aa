#!/usr/bin/env bash
# A disc image of COUNT movies of SECONDS s each (MPEG-2 video 640x448, stereo 48 kHz Sony ADPCM
# from quavern-cli in private stream 1) in MOVIE/, put on an ISO 9660 image by xorriso. The
# movie files stay beside the image in OUT.iso.files/ for peers to read.
# Usage: make_movie_disc.sh BIN_DIR OUT.iso SECONDS COUNT
set -eu
bin="$1"
iso="$2"
seconds="$3"
count="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/disc/MOVIE"

ffmpeg -nostdin -v error -y -f lavfi -i "testsrc=size=640x448:rate=25:duration=$seconds,noise=alls=20:allf=t" \
    -c:v mpeg2video -b:v 6M -maxrate 6M -bufsize 2M -f vob "$work/video.mpg"
ffmpeg -nostdin -v error -y -f lavfi -i "aevalsrc=0.3*sin(440*2*PI*t)|0.2*(random(0)-0.5):s=48000:d=$seconds" \
    -c:a pcm_s16le -fflags +bitexact -flags:a +bitexact "$work/audio.wav"
"$bin/quavern-cli" -q -OTSS2C -OI200 "$work/audio.wav" "$work/audio.ss2"

# The SS2 stream woven into the program stream after each pack's packets, 0x7E0 bytes a packet,
# the first packet with the video's first PTS.
python3 - "$work/video.mpg" "$work/audio.ss2" "$work/movie.pss" <<'PY'
import sys
video, audio, out = (open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read(), sys.argv[3])
if video.endswith(b"\x00\x00\x01\xb9"):
    video = video[:-4]
packs = [i for i in range(len(video) - 3) if video[i:i + 4] == b"\x00\x00\x01\xba"]
pts = next(((v[9] & 0x0E) << 29 | v[10] << 22 | (v[11] & 0xFE) << 14 | v[12] << 7 | v[13] >> 1)
           for v in (video[i:i + 14] for i in range(len(video) - 14) if video[i:i + 4] == b"\x00\x00\x01\xe0")
           if v[7] & 0x80)
def pts_bytes(t):
    return bytes([0x21 | ((t >> 29) & 0x0E), (t >> 22) & 0xFF, 0x01 | ((t >> 14) & 0xFE), (t >> 7) & 0xFF,
                  0x01 | ((t << 1) & 0xFE)])
result, used = bytearray(), 0
for n, start in enumerate(packs):
    end = packs[n + 1] if n + 1 < len(packs) else len(video)
    result += video[start:end]
    if used < len(audio):
        chunk = audio[used:used + 0x7E0]
        header = (pts_bytes(pts) if used == 0 else b"\xff" * 5) + b"\xff" * 6 + bytes([0xA0, 0, 0, 0])
        flags = 0x80 if used == 0 else 0x00
        length = 3 + len(header) + len(chunk)
        result += b"\x00\x00\x01\xbd" + length.to_bytes(2, "big") + bytes([0x81, flags, 11]) + header + chunk
        used += len(chunk)
if used < len(audio):
    sys.exit("the video has too few packs for the audio")
open(out, "wb").write(result + b"\x00\x00\x01\xb9")
PY
for i in $(seq 1 "$count"); do cp "$work/movie.pss" "$work/disc/MOVIE/MOVIE$i.PSS"; done
xorriso -as mkisofs -quiet -o "$iso" "$work/disc" 2>/dev/null
rm -rf "$iso.files"
mv "$work/disc/MOVIE" "$iso.files"
