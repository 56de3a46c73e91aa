#!/usr/bin/env bash
# Side by side, in one run: VAG to WAV of 10 minutes of 44.1 kHz mono with quavern-cli and with
# ffmpeg, whole process each, best of N runs; then the peak resident memory of quavern-cli
# converting a 1 GB input.
# Usage: bench/quavern/vag_to_wav_vs_ffmpeg.sh [path/to/quavern-cli] [runs]
set -eu
cli=${1:-build/native/bin/quavern-cli}
runs=${2:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ffmpeg -loglevel error -f lavfi -i "anoisesrc=d=600:c=pink:r=44100:a=0.3" -ac 1 -ar 44100 \
    -fflags +bitexact -flags:a +bitexact "$work/in.wav"
"$cli" -q "$work/in.wav" "$work/in.vag"

best() {  # best wall time in seconds of running "$@" $runs times
    local best_t=""
    for _ in $(seq "$runs"); do
        local s e t
        s=$(date +%s.%N); "$@" >/dev/null 2>&1; e=$(date +%s.%N)
        t=$(echo "$e - $s" | bc -l)
        if [ -z "$best_t" ] || [ "$(echo "$t < $best_t" | bc -l)" = 1 ]; then best_t=$t; fi
    done
    echo "$best_t"
}
q=$(best "$cli" -q "$work/in.vag" "$work/q.wav")
f=$(best ffmpeg -y -loglevel error -i "$work/in.vag" "$work/f.wav")
printf 'VAG to WAV, 10 min 44.1 kHz mono: quavern-cli %.3f s, ffmpeg %.3f s, ratio %.1fx\n' \
    "$q" "$f" "$(echo "$f / $q" | bc -l)"

# Peak memory: 1 GiB of headerless PCM (detected as RAW PCM, 48 kHz stereo) to VAG and to WAV.
head -c 1073741824 /dev/urandom >"$work/big.raw"
for target in big.vag big.wav; do
    rss=$(/usr/bin/time -f %M "$cli" -q "$work/big.raw" "$work/$target" 2>&1 >/dev/null | tail -1)
    printf '1 GiB RAW PCM to %s: peak resident memory %d KiB\n' "${target#big.}" "$rss"
    rm -f "$work/$target"
done
