#!/usr/bin/env bash
# MB/s of disc data for reelhound-cli movies on a bigger disc image: COUNT movies of SECONDS s
# (MPEG-2 video 640x448, stereo 48 kHz Sony ADPCM from quavern-cli in private stream 1), put on
# an ISO 9660 image by xorriso. Side by side: ffmpeg copying the same streams' video into
# Matroska (no audio decoding: it cannot read the Sony audio).
# Usage: movies_bench.sh [BUILD_DIR] [SECONDS] [COUNT]
set -eu
build="${1:-build/native}"
seconds="${2:-30}"
count="${3:-4}"
bin="$build/bin"
for tool in reelhound-cli quavern-cli; do
    [ -x "$bin/$tool" ] || { echo "build $tool first ($bin/$tool is missing)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/make_movie_disc.sh" "$bin" "$work/disc.iso" "$seconds" "$count"
cat "$work/disc.iso" > /dev/null  # into the page cache
mb=$(echo "$(stat -c %s "$work/disc.iso") / 1000000" | bc -l)
printf 'disc image: %.1f MB, %d movies of %s s\n' "$mb" "$count" "$seconds"

start=$(date +%s.%N)
"$bin/reelhound-cli" movies "$work/disc.iso" --dest "$work/out" | tail -n 1
end=$(date +%s.%N)
ours=$(echo "$end - $start" | bc -l)
start=$(date +%s.%N)
for i in $(seq 1 "$count"); do
    ffmpeg -nostdin -v quiet -y -i "$work/disc.iso.files/MOVIE$i.PSS" -map 0:v -c copy "$work/ffmpeg$i.mkv"
done
end=$(date +%s.%N)
theirs=$(echo "$end - $start" | bc -l)
printf 'reelhound-cli movies (search, extract, FLAC) %6.2f s  %6.1f MB/s of disc data\n' "$ours" "$(echo "$mb / $ours" | bc -l)"
printf 'ffmpeg video copy only, per file           %6.2f s  %6.1f MB/s  ratio %.2f\n' "$theirs" "$(echo "$mb / $theirs" | bc -l)" "$(echo "$ours / $theirs" | bc -l)"
