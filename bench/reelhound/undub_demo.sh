#!/usr/bin/env bash
# A full undub on a test disc, timed: a "US" disc whose movie MOVIE/OPENING.PSS carries English
# Sony audio, a "Japanese" copy of the same movie with other audio, and the three ways back:
# blocks copied from the Japanese movie in one step (pss-audio on the image), the Japanese sound
# re-encoded from a WAV, and the movie changed alone then put in place (replace --in-place).
# Every file of the disc keeps its address; the script checks that with xorriso. Then a new movie
# for the same slot: pss-mux in the movie's layout, put on the disc, read back by movies --file.
# Usage: undub_demo.sh BIN_DIR [SECONDS]   (BIN_DIR holds reelhound-cli and quavern-cli)
set -eu
bin="$(cd "$1" && pwd)"
seconds="${2:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
timed() { local start=$(date +%s.%N); "$@" > last.txt; local end=$(date +%s.%N);
          printf '%6.2f s  %s\n' "$(echo "$end - $start" | bc)" "$*" | sed "s|$bin/||g"; sed 's/^/           /' last.txt; }

ffmpeg -v error -nostdin -y -f lavfi -i "testsrc2=size=640x448:rate=30000/1001" -t "$seconds" \
    -c:v mpeg2video -b:v 5M -maxrate 5M -bufsize 1835k -f vob video.mpg
ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=440:sample_rate=48000" -ac 2 -t "$seconds" english.wav
ffmpeg -v error -nostdin -y -f lavfi -i "sine=frequency=660:sample_rate=44100" -ac 2 -t "$seconds" japanese.wav
"$bin/quavern-cli" -q -OTss2c -OI200 english.wav english.ss2 > /dev/null
"$bin/quavern-cli" -q -OTss2c -OI200 -OF48000 japanese.wav japanese.ss2 > /dev/null
python3 "$here/weave_pss.py" video.mpg OPENING.PSS english.ss2
python3 "$here/weave_pss.py" video.mpg jp.pss japanese.ss2
mkdir -p root/MOVIE && cp OPENING.PSS root/MOVIE/ && head -c 20000000 /dev/urandom > root/DATA.BIN
echo 'BOOT2 = cdrom0:\SLUS_000.00;1' > root/SYSTEM.CNF
xorriso -as mkisofs -quiet -J -o us.iso root
# Each file's path and first sector, as xorriso reports them.
lba() { xorriso -indev "$1" -find / -type f -exec report_lba -- 2>/dev/null | sed -n "s/.*: *[0-9]* , *\([0-9]*\) , .*'\(.*\)'/\2 \1/p"; }
echo "disc: $(stat -c %s us.iso) bytes; movie: $(stat -c %s OPENING.PSS) bytes, $seconds s"

timed "$bin/reelhound-cli" pss-audio us.iso --file MOVIE/OPENING.PSS --stream 0 --with jp.pss --from-stream 0 --out undub.iso
timed "$bin/reelhound-cli" pss-audio us.iso --file MOVIE/OPENING.PSS --stream 0 --with japanese.wav --out undub-wav.iso
cp us.iso inplace.iso
timed "$bin/reelhound-cli" pss-audio OPENING.PSS --stream 0 --with jp.pss --from-stream 0 --out UNDUB.PSS
timed "$bin/reelhound-cli" replace inplace.iso MOVIE/OPENING.PSS UNDUB.PSS --in-place

[ "$(lba us.iso)" = "$(lba undub.iso)" ] && [ "$(lba us.iso)" = "$(lba undub-wav.iso)" ] &&
    [ "$(lba us.iso)" = "$(lba inplace.iso)" ] && echo "every file at its old address in all three discs"
cmp -s undub.iso inplace.iso && echo "undub.iso and the in-place disc are identical"
xorriso -osirrox on -indev undub.iso -extract /MOVIE/OPENING.PSS back.pss 2>/dev/null
cmp -s back.pss jp.pss && echo "the undubbed movie is the Japanese movie byte for byte"
ls -l us.iso undub.iso undub-wav.iso inplace.iso | awk '{print $5, $9}'

ffmpeg -v error -nostdin -y -f lavfi -i "testsrc=size=640x448:rate=30000/1001" -t "$seconds" \
    -c:v mpeg2video -b:v 4M -maxrate 4M -bufsize 1835k -bf 2 -f mpeg2video new.m2v
timed "$bin/reelhound-cli" pss-mux --video new.m2v --audio japanese.wav --like OPENING.PSS --out NEW.PSS
timed "$bin/reelhound-cli" replace undub.iso MOVIE/OPENING.PSS NEW.PSS --out newmovie.iso
[ "$(lba us.iso)" = "$(lba newmovie.iso)" ] && echo "every file of the new movie's disc at its old address"
if "$bin/reelhound-cli" --help | grep -q "movies --file"; then
    timed "$bin/reelhound-cli" movies --file NEW.PSS --dest mkv
    ffmpeg -v error -nostdin -y -i mkv/NEW.mkv -map 0:v:0 -c copy -f mpeg2video back.m2v
    cmp -s back.m2v new.m2v && echo "movies --file gives the new video elementary stream byte for byte"
fi
