#!/usr/bin/env bash
# Seeds the movie walk's corpus with program streams whose clocks restart: two ffmpeg streams
# joined, and one whose stamps are set back in the middle by a damaged packet header.
# Usage: seed_movie_walk_corpus.sh CORPUS_DIR   then: reelhound_movie_walk_fuzz CORPUS_DIR
set -eu
corpus="$1"
mkdir -p "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for part in a b; do
    ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=64x48:rate=25" -f lavfi -i "sine=frequency=440:sample_rate=44100" \
        -t 0.4 -c:v mpeg2video -c:a mp2 -f vob "$work/$part.vob"
done
cat "$work/a.vob" "$work/b.vob" > "$corpus/seed-joined"
cp "$work/a.vob" "$corpus/seed-clean"
# The 6th video packet's PTS field loses its top bits: its stamp steps back.
python3 - "$work/a.vob" "$corpus/seed-set-back" <<'PY'
import sys
data = bytearray(open(sys.argv[1], 'rb').read())
found = 0
for i in range(len(data) - 14):
    if data[i:i + 4] == b'\x00\x00\x01\xe0' and data[i + 7] & 0x80:
        found += 1
        if found == 6:
            data[i + 10] = 0
            data[i + 11] = 1
            break
open(sys.argv[2], 'wb').write(data)
PY
