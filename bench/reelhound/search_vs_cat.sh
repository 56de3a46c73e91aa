#!/usr/bin/env bash
# Side by side in one run: reading a cached disc image with cat > /dev/null against searching it
# with reelhound-cli (both methods), for each kind of image named.
# Usage: search_vs_cat.sh [BUILD_DIR] [MEGABYTES] [KIND...]
# Kinds: mixed (zeros, random bytes and embedded streams; the default), mpeg (real program streams
# made by ffmpeg, back to back: a disc that is mostly movie data), random, zeros. Images are kept in
# /tmp (REELHOUND_BENCH_IMAGE names the mixed one) and made again only when their size differs.
set -eu
build="${1:-build/native}"
mb="${2:-1024}"
shift $(($# > 2 ? 2 : $#))
kinds=("$@")
[ ${#kinds[@]} -gt 0 ] || kinds=(mixed mpeg)
bin="$build/bin"
here=$(dirname "$0")
sectors=$((mb * 512))

image_for() {
    case "$1" in
        mixed) echo "${REELHOUND_BENCH_IMAGE:-/tmp/reelhound-bench.iso}" ;;
        *) echo "/tmp/reelhound-bench-$1.iso" ;;
    esac
}

make_image() {  # kind path
    case "$1" in
        mixed) "$bin/reelhound_search_bench" --write-image "$2" "$mb" ;;
        mpeg) "$here/make_mpeg_image.sh" "$2" "$mb" ;;
        random) head -c "$((mb * 1048576))" /dev/urandom > "$2" ;;
        zeros) head -c "$((mb * 1048576))" /dev/zero > "$2" ;;
        *) echo "unknown image kind: $1" >&2; exit 2 ;;
    esac
}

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

mbs() { echo "$mb * 1.048576 / $1" | bc -l; }

for kind in "${kinds[@]}"; do
    image=$(image_for "$kind")
    if [ "$(stat -c %s "$image" 2>/dev/null || echo 0)" != "$((mb * 1048576))" ]; then
        make_image "$kind" "$image"
    fi
    cat "$image" > /dev/null  # into the page cache
    cat_s=$(best cat "$image")
    m1_s=$(best "$bin/reelhound-cli" search "$image" --last "$sectors")
    m2_s=$(best "$bin/reelhound-cli" search "$image" --method 2 --last "$sectors")
    printf 'image: %s (%s, %d MiB, cached)\n' "$image" "$kind" "$mb"
    printf 'cat > /dev/null          %7.3f s  %7.0f MB/s\n' "$cat_s" "$(mbs "$cat_s")"
    printf 'reelhound-cli method 1   %7.3f s  %7.0f MB/s  ratio to cat %.2f\n' "$m1_s" "$(mbs "$m1_s")" "$(echo "$m1_s / $cat_s" | bc -l)"
    printf 'reelhound-cli method 2   %7.3f s  %7.0f MB/s  ratio to cat %.2f\n' "$m2_s" "$(mbs "$m2_s")" "$(echo "$m2_s / $cat_s" | bc -l)"
done
