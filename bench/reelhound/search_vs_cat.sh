#!/usr/bin/env bash
# Side by side in one run: reading a cached disc image with cat > /dev/null against searching it
# with reelhound-cli (both methods). Usage: search_vs_cat.sh [BUILD_DIR] [MEGABYTES]
set -eu
build="${1:-build/native}"
mb="${2:-1024}"
image="${REELHOUND_BENCH_IMAGE:-/tmp/reelhound-bench.iso}"
bin="$build/bin"
if [ "$(stat -c %s "$image" 2>/dev/null || echo 0)" != "$((mb * 1048576))" ]; then
    "$bin/reelhound_search_bench" --write-image "$image" "$mb"
fi
sectors=$((mb * 512))
cat "$image" > /dev/null  # into the page cache

best() {  # best wall time in seconds of three runs of the command
    local best=""
    for _ in 1 2 3; do
        local start end
        start=$(date +%s.%N)
        "$@" > /dev/null
        end=$(date +%s.%N)
        best=$(echo "$end - $start" | bc -l | awk -v b="$best" '{ if (b == "" || $1 < b) print $1; else print b }')
    done
    echo "$best"
}

cat_s=$(best cat "$image")
m1_s=$(best "$bin/reelhound-cli" search "$image" --last "$sectors")
m2_s=$(best "$bin/reelhound-cli" search "$image" --method 2 --last "$sectors")
gb=$(echo "$mb / 1024 * 1.073741824" | bc -l)
printf 'image: %s (%d MiB, cached)\n' "$image" "$mb"
printf 'cat > /dev/null          %6.3f s  %6.2f GB/s\n' "$cat_s" "$(echo "$gb / $cat_s" | bc -l)"
printf 'reelhound-cli method 1   %6.3f s  %6.2f GB/s  ratio to cat %.2f\n' "$m1_s" "$(echo "$gb / $m1_s" | bc -l)" "$(echo "$m1_s / $cat_s" | bc -l)"
printf 'reelhound-cli method 2   %6.3f s  %6.2f GB/s  ratio to cat %.2f\n' "$m2_s" "$(echo "$gb / $m2_s" | bc -l)" "$(echo "$m2_s / $cat_s" | bc -l)"
