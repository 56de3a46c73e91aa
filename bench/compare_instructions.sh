#!/usr/bin/env bash
# Instructions two builds spend on the same jobs, counted by callgrind: repeatable whatever else the
# machine is doing, where timings on a shared machine swing by several percent. Jobs: both stream
# searches over a 32 MiB image of random bytes, a 20 s stereo WAV encoded to VAG, that VAG decoded.
# Prints the counts and the ratio new/old of each (above 1: the new build does more work).
#
#   bench/compare_instructions.sh OLD_BIN NEW_BIN
set -eu
old=$1
new=$2
work=$(mktemp -d /tmp/compare-instructions.XXXXXX)
trap 'rm -rf "$work"' EXIT
head -c 33554432 /dev/urandom >"$work/disc.iso"
ffmpeg -loglevel error -y -f lavfi -i sine=frequency=440:duration=20 -ac 2 -ar 48000 "$work/tone.wav"
"$old/quavern-cli" "$work/tone.wav" "$work/tone.vag" >/dev/null

count() {  # prints the instructions callgrind collected for the command
    valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
        sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

job() {  # name, then the command after the program's folder
    local name=$1
    shift
    local a b
    a=$(count "$old/$@")
    b=$(count "$new/$@")
    awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN { printf "%-16s %14d %14d %7.4f\n", n, a, b, b / a }'
}

printf "%-16s %14s %14s %7s\n" job old new ratio
job search-pattern reelhound-cli search "$work/disc.iso" --method 1 --first 0 --last 16383 --list "$work/a.fls"
job search-packs reelhound-cli search "$work/disc.iso" --method 2 --first 0 --last 16383 --list "$work/b.fls"
job encode-vag quavern-cli "$work/tone.wav" "$work/out.vag"
job decode-vag quavern-cli "$work/tone.vag" "$work/out.wav"
