#!/usr/bin/env bash
# Side by side: how long two builds of reelhound-cli take to write the copy of a large disc image
# with one small file replaced (the image streamed through whole), run in alternation so that a
# busy machine slows both alike; then the new build's --in-place on the same change.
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
seconds() { local start=$(date +%s.%N); "$@" > /dev/null; echo "$(date +%s.%N) - $start" | bc; }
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
echo "copy, old build: median $o s (${olds[*]})"
echo "copy, new build: median $n s (${news[*]})"
echo "new/old: $(echo "scale=3; $n / $o" | bc)"
echo "in place, new build: $(seconds "$new" replace disc.iso README.TXT new.txt --in-place) s"
