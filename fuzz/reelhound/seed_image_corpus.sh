#!/usr/bin/env bash
# Seeds the CHD and image detection targets with small real images, so a run starts inside the
# hunk decoders instead of spending its first minutes finding the header: CHDs of a few sectors
# in every codec chdman offers (DVD-style units and CD tracks), a short ISO and a BIN/CUE pair's
# bin. Skips what the machine lacks (chdman, xorriso).
# Usage: seed_image_corpus.sh TARGET CORPUS_DIR
set -eu
target="$1"
corpus="$2"
mkdir -p "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 25 sectors (inputs stay under 64 KiB; chdman fails on a CD track of exactly 24) of compressible data that still differ from sector to sector.
for s in $(seq 0 24); do
    printf 'SECTOR %04d ' "$s"
    head -c 2036 /dev/zero | tr '\0' "$(printf '\\%03o' $((s + 65)))"
done > "$work/disc.iso"
# The same sectors as a raw CD track for createcd (sync, header, data, zeroed ECC area).
for s in $(seq 0 24); do
    printf '\x00\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\x00'
    printf "\\x00\\x02\\x$(printf %02d "$s")\\x01"  # minute, second, frame (BCD), mode
    tail -c +$((s * 2048 + 1)) "$work/disc.iso" | head -c 2048
    head -c 288 /dev/zero
done > "$work/disc.bin"
printf 'FILE "disc.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' > "$work/disc.cue"

if command -v chdman >/dev/null; then
    for codecs in none zlib lzma huff flac zlib,huff; do
        chdman createraw -f -i "$work/disc.iso" -o "$corpus/seed-raw-$codecs.chd" -hs 4096 -us 2048 \
            -c "$codecs" >/dev/null 2>&1 || true
    done
    for codecs in cdzl cdlz cdfl; do
        chdman createcd -f -i "$work/disc.cue" -o "$corpus/seed-cd-$codecs.chd" -c "$codecs" >/dev/null 2>&1 || true
    done
fi
if [ "$target" = reelhound_image_detect_fuzz ]; then
    cp "$work/disc.iso" "$corpus/seed-plain.iso"
    cp "$work/disc.bin" "$corpus/seed-track.bin"
    if command -v xorriso >/dev/null; then
        echo hello > "$work/A.TXT"
        xorriso -as mkisofs -quiet -o "$work/fs.iso" "$work/A.TXT" 2>/dev/null && head -c 65536 "$work/fs.iso" > "$corpus/seed-fs.iso"
    fi
fi
