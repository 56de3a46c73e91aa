#!/usr/bin/env bash
# Seeds the scan fuzz target's corpus with real program streams: small MPEG-2 (VOB) and MPEG-1
# streams from ffmpeg, closed by the end code ffmpeg leaves out, cut into slices (the start, the
# middle, the end) and given the first byte that picks the method (the rest is the disc, as is).
# Usage: seed_scan_corpus.sh CORPUS_DIR   then: reelhound_scan_fuzz CORPUS_DIR
set -eu
corpus="$1"
mkdir -p "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_clip() {  # name, codec and muxer options
    local name="$1"
    shift
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=96x64:rate=25,noise=alls=20:allf=t" \
        -f lavfi -i "sine=frequency=440:sample_rate=44100" -t 0.8 "$@" "$work/$name"
    printf '\x00\x00\x01\xb9' >> "$work/$name"
}
make_clip a.vob -c:v mpeg2video -b:v 2M -c:a mp2 -f vob
make_clip b.mpg -c:v mpeg1video -b:v 1M -c:a mp2 -f mpeg

slice=12288
for clip in "$work"/a.vob "$work"/b.mpg; do
    size=$(stat -c %s "$clip")
    for from in 0 $(((size - slice) / 2)) $((size - slice)); do
        [ "$from" -ge 0 ] || from=0
        for method in 0 1; do
            out="$corpus/seed-$(basename "$clip")-$from-m$((method + 1))"
            { printf "\\x0$method"; tail -c +"$((from + 1))" "$clip" | head -c "$slice"; } > "$out"
        done
    done
done
