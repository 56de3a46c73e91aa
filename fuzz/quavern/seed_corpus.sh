#!/usr/bin/env bash
# Seeds one Quavern fuzz target's corpus with files of its format, made from one generated tone:
# WAVs of every sample size by ffmpeg, SS2, VAG and RAW files by quavern-cli, and the containers
# (VAGi, PSS, VAS, STZ) laid out here around the ADPCM that quavern-cli wrote.
# Usage: seed_corpus.sh TARGET CORPUS_DIR QUAVERN_CLI
set -eu
target=$1 corpus=$2 cli=$3
mkdir -p "$corpus"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

bytes() { local b; for b in "$@"; do printf "$(printf '\\x%02x' "$b")"; done; }
le32() { bytes $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
be32() { bytes $((($1 >> 24) & 255)) $((($1 >> 16) & 255)) $((($1 >> 8) & 255)) $(($1 & 255)); }
zeros() { head -c "$1" /dev/zero; }

ffmpeg -v error -nostdin -f lavfi -i "sine=frequency=440:duration=0.1" -ac 2 -ar 22050 "$work/tone.wav"
for type in SS2U SS2C VAGC RAWU RAWC; do
    "$cli" -q -OT$type "$work/tone.wav" "$work/tone_$type.bin" >/dev/null 2>&1 || true
done
[ -s "$work/tone_SS2C.bin" ] && [ -s "$work/tone_VAGC.bin" ] || { echo "quavern-cli made no seeds" >&2; exit 1; }
tail -c +65 "$work/tone_VAGC.bin" > "$work/adpcm"
adpcm_size=$(stat -c %s "$work/adpcm")

case $target in
    quavern_wav_fuzzer)
        for codec in pcm_u8 pcm_s16le pcm_s24le pcm_s32le pcm_f32le; do
            for ac in 1 2; do
                ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:duration=0.02" -ac $ac -ar 8000 \
                    -c:a $codec "$corpus/tone-$codec-$ac.wav"
            done
        done ;;
    quavern_vag_header_fuzzer) cp "$work/tone_VAGC.bin" "$corpus/tone.vag" ;;
    quavern_ss2_header_fuzzer) cp "$work/tone_SS2U.bin" "$work/tone_SS2C.bin" "$corpus/" ;;
    quavern_raw_detect_fuzzer)
        for type in RAWU RAWC; do head -c 65536 "$work/tone_$type.bin" > "$corpus/tone-$type.raw"; done ;;
    quavern_vagi_header_fuzzer)
        # Header, padding to the first 0x200 run, then left and right runs.
        half=$((adpcm_size / 2 / 512 * 512))
        { printf 'VAGi'; be32 32; le32 512; be32 "$half"; be32 22050; zeros 10; printf '\x02\x00'; printf 'tone'
          zeros 28; zeros 448; head -c $((half * 2)) "$work/adpcm"; } > "$corpus/tone-stereo.vag" ;;
    quavern_pss_fuzzer)
        # A pack, a system header, then the SS2 stream in private stream packets of type A0.
        ss2="$work/tone_SS2C.bin"
        size=$(stat -c %s "$ss2")
        {
            printf '\x00\x00\x01\xba\x44\x00\x04\x00\x04\x01\x01\x89\xc3\xf8'
            printf '\x00\x00\x01\xbb\x00\x06'; zeros 6
            for ((at = 0; at < size; at += 2016)); do
                n=$((size - at < 2016 ? size - at : 2016))
                length=$((18 + n))
                printf '\x00\x00\x01\xbd'; bytes $((length >> 8)) $((length & 255))
                printf '\x81\x80\x0b'; head -c 11 /dev/zero | tr '\0' '\377'; printf '\xa0\x00\x00\x00'
                tail -c +$((at + 1)) "$ss2" | head -c "$n"
            done
            printf '\x00\x00\x01\xb9'
        } > "$corpus/tone.pss" ;;
    quavern_vas_fuzzer)
        # Two entries: a 2048-byte header (size, frequency), then the audio.
        { for rate in 22050 44100; do le32 "$adpcm_size"; le32 $rate; zeros 2040; cat "$work/adpcm"; done; } > "$corpus/tone.vas" ;;
    quavern_stz_fuzzer)
        # Two entries: a header sector, then audio sectors marked by a non-zero byte 48.
        for _ in 1 2 3 4; do cat "$work/adpcm"; done > "$work/adpcm4"
        sectors=$((adpcm_size * 4 / 2048))
        {
            for rate in 22050 44100; do
                zeros 4; le32 $rate; zeros 2040
                for ((s = 0; s < sectors; s++)); do
                    tail -c +$((s * 2048 + 1)) "$work/adpcm4" | head -c 48; printf '\x0c\x00'
                    tail -c +$((s * 2048 + 51)) "$work/adpcm4" | head -c 1998
                done
            done
        } > "$corpus/tone.stz" ;;
    *)  # Identification sees every kind of file.
        cp "$work/tone.wav" "$work"/tone_*.bin "$corpus/" ;;
esac
