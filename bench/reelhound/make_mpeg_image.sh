#!/usr/bin/env bash
# Writes an FMV-dense disc image: real MPEG-2 program streams from ffmpeg (60 s clips, 12 Mbit/s
# video + MP2 audio, as a game's movie files are), back to back, each closed by the program end
# code ffmpeg leaves out, repeated and cut to exactly MEGABYTES MiB.
# Usage: make_mpeg_image.sh IMAGE [MEGABYTES]
set -eu
image="$1"
mb="${2:-1024}"
bytes=$((mb * 1048576))
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Different pictures so the clips' byte statistics differ: a test card with film grain, a fractal
# zoom, and the test card again at the NTSC size.
sources=(
    "testsrc2=size=720x576:rate=25,noise=alls=12:allf=t"
    "mandelbrot=size=720x576:rate=25"
    "testsrc2=size=720x480:rate=30000/1001"
)
clips=()
made=0
for i in "${!sources[@]}"; do
    clip="$work/clip$i.vob"
    ffmpeg -v error -nostdin -y -f lavfi -i "${sources[$i]}" -f lavfi -i "sine=frequency=$((440 + 110 * i)):sample_rate=48000" \
        -t 60 -c:v mpeg2video -b:v 12M -maxrate 12M -bufsize 1835k -c:a mp2 -b:a 224k -f vob "$clip"
    printf '\x00\x00\x01\xb9' >> "$clip"
    clips+=("$clip")
    made=$((made + $(stat -c %s "$clip")))
    [ "$made" -ge "$bytes" ] && break
done

: > "$work/image"
size=0
while [ "$size" -lt "$bytes" ]; do
    for clip in "${clips[@]}"; do
        cat "$clip" >> "$work/image"
        size=$((size + $(stat -c %s "$clip")))
        [ "$size" -ge "$bytes" ] && break
    done
done
truncate -s "$bytes" "$work/image"
mv "$work/image" "$image"
