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

# Best wall time and best CPU time (user + system) in seconds of three runs of the command; on a
# busy machine the CPU time is the steadier figure.
best() {
    local wall="" cpu=""
    for _ in 1 2 3; do
        local times
        times=$( { TIMEFORMAT='%R %U %S'; time "$@" > /dev/null 2>&1; } 2>&1 )
        read -r r u s <<< "$times"
        wall=$(awk -v a="$r" -v b="$wall" 'BEGIN { print (b == "" || a < b) ? a : b }')
        cpu=$(awk -v a="$u" -v c="$s" -v b="$cpu" 'BEGIN { t = a + c; print (b == "" || t < b) ? t : b }')
    done
    echo "$wall $cpu"
}

row() {  # label, then the command's times, then cat's times
    awk -v label="$1" -v w="$2" -v c="$3" -v cw="$4" -v cc="$5" -v mb="$mb" 'BEGIN {
        m = mb * 1.048576
        line = sprintf("%-24s wall %7.3f s %6.0f MB/s   cpu %7.3f s %6.0f MB/s", label, w, m / w, c, m / c)
        if (label !~ /^cat/) line = line sprintf("   ratio to cat: wall %.2f cpu %.2f", w / cw, c / cc)
        print line
    }'
}

for kind in "${kinds[@]}"; do
    image=$(image_for "$kind")
    if [ "$(stat -c %s "$image" 2>/dev/null || echo 0)" != "$((mb * 1048576))" ]; then
        make_image "$kind" "$image"
    fi
    cat "$image" > /dev/null  # into the page cache
    read -r cat_w cat_c <<< "$(best cat "$image")"
    read -r m1_w m1_c <<< "$(best "$bin/reelhound-cli" search "$image" --last "$sectors")"
    read -r m2_w m2_c <<< "$(best "$bin/reelhound-cli" search "$image" --method 2 --last "$sectors")"
    printf 'image: %s (%s, %d MiB, cached)\n' "$image" "$kind" "$mb"
    row "cat > /dev/null" "$cat_w" "$cat_c" "$cat_w" "$cat_c"
    row "reelhound-cli method 1" "$m1_w" "$m1_c" "$cat_w" "$cat_c"
    row "reelhound-cli method 2" "$m2_w" "$m2_c" "$cat_w" "$cat_c"
done
