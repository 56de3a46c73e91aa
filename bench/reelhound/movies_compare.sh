#!/usr/bin/env bash
# Two builds' reelhound-cli movies side by side on the same disc (COUNT movies of SECONDS s, as
# movies_bench.sh makes it), in turns so that a busy machine slows both alike: CPU and wall
# seconds per run, and whether the two builds wrote the same movies byte for byte.
# Usage: movies_compare.sh OLD_BIN NEW_BIN [SECONDS] [COUNT] [ROUNDS]
set -eu
old="$1"
new="$2"
seconds="${3:-60}"
count="${4:-4}"
rounds="${5:-4}"
for bin in "$old" "$new"; do
    [ -x "$bin/reelhound-cli" ] || { echo "$bin/reelhound-cli is missing" >&2; exit 1; }
done
[ -x "$new/quavern-cli" ] || { echo "$new/quavern-cli is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$(dirname "$0")/make_movie_disc.sh" "$new" "$work/disc.iso" "$seconds" "$count" > /dev/null
cat "$work/disc.iso" > /dev/null  # into the page cache
for round in $(seq 1 "$rounds"); do
    for side in old new; do
        bin="$old"
        [ "$side" = new ] && bin="$new"
        rm -rf "$work/$side"
        /usr/bin/time -f "round $round $side: %U s user %S s system %e s wall" \
            "$bin/reelhound-cli" movies "$work/disc.iso" --dest "$work/$side" > /dev/null 2> "$work/time"
        tail -n 1 "$work/time"
    done
done
if diff -r "$work/old" "$work/new" > /dev/null; then echo "same movies"; else echo "the movies differ"; fi
