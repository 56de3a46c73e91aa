#!/bin/sh
# Builds the disc images the GUI tests search, natively, before the Windows tests run:
#   OUT/streams/*.mpg   MPEG-2 program streams (ffmpeg's DVD muxer, program end code appended)
#   OUT/disc.iso        ISO 9660 image (xorriso) holding a.mpg, b.mpg, a text file, and mix.dat,
#                       which embeds c.mpg at an odd offset so its patterns cross sector bounds
#   OUT/disc.txt        one line per stream: name sector offset length, as xorriso places the
#                       files (the tests compare the search against these)
#   OUT/pss.iso, pss.txt a disc holding one 640x448 stream of 5 seconds whose first pack is followed
#                       by the opening packet of a Sony ADPCM stream (stereo, 48 kHz), and its list
#   OUT/streams/*.preview.rgb, *.preview.txt
#                       ffmpeg's first picture of each stream scaled by its area scaler to fit the
#                       preview's picture area (370x86 at 96 DPI) at its display aspect, as raw
#                       RGB, and its width and height
set -eu
out=$1
rm -rf "$out"
mkdir -p "$out/streams" "$out/tree"

stream() {  # name seconds size
    ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc=duration=$2:size=$3:rate=25" \
        -c:v mpeg2video -f dvd "$out/streams/$1.tmp"
    # The muxer leaves out the program end code; its last pack ends in padding bytes (FF).
    { cat "$out/streams/$1.tmp"; printf '\000\000\001\271'; } >"$out/streams/$1.mpg"
    rm "$out/streams/$1.tmp"
}
stream a 1 160x120
stream b 2 176x144
stream c 1 128x96

preview() {  # name
    aspect=$(ffprobe -v error -select_streams v:0 -show_entries stream=display_aspect_ratio -of csv=p=0 \
        "$out/streams/$1.mpg" | tr -d ',\r')
    size=$(echo "$aspect" | awk -F: -v W=370 -v H=86 '{
        if (H * $1 / $2 <= W) { h = H; w = int(H * $1 / $2 + 0.5) } else { w = W; h = int(W * $2 / $1 + 0.5) }
        print w, h }')
    set -- "$1" $size
    ffmpeg -nostdin -loglevel error -i "$out/streams/$1.mpg" -frames:v 1 -vf "scale=$2:$3:flags=area" \
        -pix_fmt rgb24 -f rawvideo "$out/streams/$1.preview.rgb"
    echo "$2 $3" >"$out/streams/$1.preview.txt"
}

# d.mpg: the SShd header's fields are little-endian: type 16 (ADPCM), 48000 Hz, 2 channels,
# interleave 0x200, then "SSbd" and the audio size; the PES header carries no stamps.
ffmpeg -nostdin -loglevel error -f lavfi -i "testsrc=duration=5:size=640x448:rate=25" \
    -c:v mpeg2video -b:v 4M -aspect 4:3 -f dvd "$out/streams/d.tmp"
second=$(LC_ALL=C grep -obUaP '\x00\x00\x01\xba' "$out/streams/d.tmp" | sed -n 2p | cut -d: -f1)
{
    head -c "$second" "$out/streams/d.tmp"
    printf '\000\000\001\275\000\157\201\000\000\240\000\000\000'
    printf 'SShd\030\000\000\000\020\000\000\000\200\273\000\000\002\000\000\000\000\002\000\000'
    printf '\377\377\377\377\377\377\377\377SSbd\000\020\000\000'
    head -c 64 /dev/zero
    tail -c +"$((second + 1))" "$out/streams/d.tmp"
    printf '\000\000\001\271'
} >"$out/streams/d.mpg"
rm "$out/streams/d.tmp"
mkdir -p "$out/pss"
cp "$out/streams/d.mpg" "$out/pss/"
xorriso -abort_on FAILURE -outdev "$out/pss.iso" -map "$out/pss" / -commit >/dev/null 2>&1
rm -rf "$out/pss"

for name in a b c d; do preview $name; done

cp "$out/streams/a.mpg" "$out/streams/b.mpg" "$out/tree/"
printf 'Sample disc for the Reelhound tests.\r\n' >"$out/tree/readme.txt"
# 777 bytes of text before c.mpg and some after it.
{ head -c 777 /dev/zero | tr '\000' 'x'; cat "$out/streams/c.mpg"; head -c 3000 /dev/zero | tr '\000' 'y'; } \
    >"$out/tree/mix.dat"
xorriso -abort_on FAILURE -outdev "$out/disc.iso" -map "$out/tree" / -commit >/dev/null 2>&1

# xorriso's report: "File data lba:  0 , <lba> , <blocks> , <bytes> , '/<name>'"
manifest() {  # image list-file
    xorriso -indev "$1" -find / -type f -exec report_lba 2>/dev/null |
        sed -n "s/^File data lba: *[0-9]* *, *\([0-9]*\) *, *[0-9]* *, *\([0-9]*\) *, *'\/\(.*\)'.*/\3 \1 \2/p" >"$2.lba"
    : >"$2"
    while read -r name lba bytes; do
        case $name in
            *.mpg) echo "$name $lba 0 $bytes" >>"$2" ;;
            mix.dat)
                size=$(stat -c %s "$out/streams/c.mpg")
                start=$((lba * 2048 + 777))
                echo "c.mpg $((start / 2048)) $((start % 2048)) $size" >>"$2" ;;
        esac
    done <"$2.lba"
    sort -k2,2n -k3,3n -o "$2" "$2"
    rm "$2.lba"
}
manifest "$out/disc.iso" "$out/disc.txt"
manifest "$out/pss.iso" "$out/pss.txt"
rm -rf "$out/tree"
