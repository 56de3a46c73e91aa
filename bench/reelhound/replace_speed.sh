#!/usr/bin/env bash
# Side by side: how long two builds of reelhound-cli take to write the copy of a large disc image
# with one small file replaced (the image streamed through whole), run in alternation so that a
# busy machine slows both alike; then the new build's --in-place on the same change.
# Figures are CPU seconds (user + system) of the whole run.
# Usage: replace_speed.sh OLD_BIN NEW_BIN [MEGABYTES] [ROUNDS]
set -eu
old="$(cd "$1" && pwd)/reelhound-cli"
new="$(cd "$2" && pwd)/reelhound-cli"
mb="${3:-1024}"
rounds="${4:-3}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir root
head -c $((mb * 1048576)) /dev/urandom > root/BIG.DAT
echo hello > root/README.TXT
echo HELLO > new.txt
xorriso -as mkisofs -quiet -o disc.iso root 2>/dev/null
rm -rf root
# CPU seconds (user + system) of one run: less sensitive to other work on the machine than the clock.
seconds() { local t; t=$( { TIMEFORMAT='%U %S'; time "$@" > /dev/null; } 2>&1 ); echo "$t" | awk '{print $1 + $2}'; }
declare -a olds news
for i in $(seq "$rounds"); do
    olds+=("$(seconds "$old" replace disc.iso README.TXT new.txt --out old.iso)")
    news+=("$(seconds "$new" replace disc.iso README.TXT new.txt --out new.iso)")
    cmp -s old.iso new.iso || { echo "the two builds wrote different copies"; exit 1; }
    rm -f old.iso new.iso
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
o=$(median "${olds[@]}")
n=$(median "${news[@]}")
echo "image: $(stat -c %s disc.iso) bytes, $rounds rounds"
best() { printf '%s\n' "$@" | sort -n | head -1; }
echo "copy, old build: best $(best "${olds[@]}") s, median $o s (${olds[*]})"
echo "copy, new build: best $(best "${news[@]}") s, median $n s (${news[*]})"
echo "new/old of the medians: $(echo "scale=3; $n / $o" | bc)"
echo "in place, new build: $(seconds "$new" replace disc.iso README.TXT new.txt --in-place) s"
