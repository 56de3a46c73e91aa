#!/usr/bin/env bash
# reelhound-cli movies over a folder of IMAGES disc images (COUNT movies of SECONDS s each, with
# Sony audio), one image at a time (-j 1) and JOBS at a time (-j JOBS), side by side in one run,
# each best of RUNS; prints both times and their ratio (the speed-up of -j JOBS).
# Usage: movies_folder_bench.sh [BUILD_DIR] [SECONDS] [COUNT] [IMAGES] [JOBS] [RUNS]
set -eu
build="${1:-build/native}"
seconds="${2:-20}"
count="${3:-2}"
images="${4:-2}"
jobs="${5:-2}"
runs="${6:-3}"
bin="$build/bin"
for tool in reelhound-cli quavern-cli; do
    [ -x "$bin/$tool" ] || { echo "build $tool first ($bin/$tool is missing)" >&2; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/library"
"$(dirname "$0")/make_movie_disc.sh" "$bin" "$work/disc.iso" "$seconds" "$count"
for i in $(seq 1 "$images"); do cp "$work/disc.iso" "$work/library/disc$i.iso"; done
cat "$work/library"/* > /dev/null  # into the page cache
mb=$(du -cb "$work/library"/*.iso | tail -n 1 | cut -f 1)
printf 'library: %d images of %.1f MB, %d movies of %s s each; %d cores\n' "$images" \
    "$(echo "$mb / $images / 1000000" | bc -l)" "$count" "$seconds" "$(nproc)"

best() {  # jobs: the shortest of $runs runs, in seconds
    local shortest=""
    for _ in $(seq 1 "$runs"); do
        rm -rf "$work/out"
        local start end took
        start=$(date +%s.%N)
        "$bin/reelhound-cli" movies "$work/library" --dest "$work/out" -j "$1" > /dev/null
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc -l)
        if [ -z "$shortest" ] || [ "$(echo "$took < $shortest" | bc -l)" = 1 ]; then shortest=$took; fi
    done
    echo "$shortest"
}
one=$(best 1)
many=$(best "$jobs")
printf 'movies -j 1      %6.2f s  %6.1f MB/s of disc data\n' "$one" "$(echo "$mb / 1000000 / $one" | bc -l)"
printf 'movies -j %-6s %6.2f s  %6.1f MB/s  speed-up %.2fx\n' "$jobs" "$many" "$(echo "$mb / 1000000 / $many" | bc -l)" \
    "$(echo "$one / $many" | bc -l)"
