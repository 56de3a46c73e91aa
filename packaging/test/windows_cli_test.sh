#!/bin/sh
# reelhound-cli.exe and quavern-cli.exe under Wine, in one Wine start, against the native build's
# programs on the same inputs: a disc searched, its streams extracted under their disc file names
# and made into movies, the image verified, a WAV converted; every input and output in a folder
# whose names have spaces and letters beyond ASCII.
#   windows_cli_test.sh SOURCE_DIR WINDOWS_BIN_DIR NATIVE_BIN_DIR
set -eu
root=$1
win=$2
native=$3
for program in reelhound-cli quavern-cli; do
    [ -x "$native/$program" ] || { echo "the native build is needed beside this one: $native/$program"; exit 1; }
done
work=$(mktemp -d /tmp/windows-cli-test.XXXXXX)
[ -n "${KEEP_WORK:-}" ] || trap 'rm -rf "$work"' EXIT
# Letters beyond ASCII, of Windows-1252 and beyond any 8-bit code page.
here="$work/Disc Größe été 名前"
movies="$work/movies out Ωμέγα"
mkdir -p "$here/disc/MOVIE" "$here/native" "$here/win" "$movies/native" "$movies/win"

ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440 -t 2 \
    -c:v mpeg2video -c:a mp2 -f vob "$work/intro.mpg"
printf '\000\000\001\271' >>"$work/intro.mpg"
cp "$work/intro.mpg" "$here/disc/MOVIE/INTRO.PSS"
cp "$work/intro.mpg" "$here/disc/MOVIE/ÉTÉ.PSS"
cp "$work/intro.mpg" "$here/disc/MOVIE/夏の映画.PSS"
echo "sample disc" >"$here/disc/README.TXT"
iso="$here/sample disc é.iso"
xorriso -as mkisofs -quiet -J -V SAMPLE -o "$iso" "$here/disc" 2>/dev/null
chdman createraw -i "$iso" -o "$here/sample disc é.chd" -hs 8192 -us 2048 >/dev/null 2>&1
ffmpeg -v error -y -f lavfi -i sine=frequency=330:sample_rate=44100 -t 1 -ac 1 "$here/tone ü 音.wav"

# Each case: a name, then the command's words after the program; IMAGE, CHD, WAV and OUT/ stand
# for the inputs and this system's output folder.
cases='search|reelhound-cli|search|IMAGE
list|reelhound-cli|search|IMAGE|--list|OUT/found.fls
extract|reelhound-cli|extract|IMAGE|--list|OUT/found.fls|--names|--dest|OUT/streams/
movies|reelhound-cli|movies|IMAGE|--dest|MOVIES
verify|reelhound-cli|verify|CHD
convert|quavern-cli|WAV|OUT/tone.vag'

winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
list="$work/commands.txt"
: >"$list"
printf '%s\n' "$cases" | while IFS='|' read -r name program rest; do
    native_args=""
    win_line="\"$(winpath "$win/$program.exe")\""
    set -f
    IFS='|'
    set -- $rest
    IFS=' '
    set +f
    for word in "$@"; do
        case "$word" in
            IMAGE) n=$iso ;;
            CHD) n="$here/sample disc é.chd" ;;
            WAV) n="$here/tone ü 音.wav" ;;
            OUT/*) n="$here/native/${word#OUT/}" ;;
            MOVIES) n="$movies/native/movies" ;;
            *) n=$word ;;
        esac
        w=$(printf '%s' "$n" | sed "s|^$here/native/|$here/win/|; s|^$movies/native/|$movies/win/|")
        case "$w" in /*) w=$(winpath "$w") ;; esac
        # A backslash before the closing quote would escape it: doubled.
        case "$w" in *\\) w="$w\\" ;; esac
        native_args="$native_args$n|"
        win_line="$win_line \"$w\""
    done
    printf '%s\t%s\n' "$(winpath "$here/win/$name.out")" "$win_line" >>"$list"
    printf '%s\n' "$native_args" >"$work/$name.native"
done
for name in search list extract movies verify convert; do
    file="$work/$name.native"
    program=$(printf '%s\n' "$cases" | sed -n "s/^$name|\([^|]*\)|.*/\1/p")
    IFS='|'
    set -f
    set -- $(cat "$file")
    set +f
    IFS=' '
    code=0
    "$native/$program" "$@" >"$here/native/$name.out" 2>&1 || code=$?
    echo "$code" >"$here/native/$name.out.code"
done

"$root/scripts/wine-run" "$win/run_commands.exe" "$(winpath "$list")"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
same() { cmp -s "$1" "$2" || fail "$3 differs: $(diff "$1" "$2" | head -5)"; }
for name in search list extract movies verify convert; do
    tr -d '\r' <"$here/win/$name.out.code" >"$work/code.win"
    same "$here/native/$name.out.code" "$work/code.win" "$name exit code"
done
# The search's found rows, the list it wrote, and the verify line are the same bytes.
grep '^"' "$here/native/search.out" >"$work/rows.native" || true
tr -d '\r' <"$here/win/search.out" | grep '^"' | sed "s|$(winpath "$here/win")|$(winpath "$here/native")|g" >"$work/rows.win" || true
[ -s "$work/rows.native" ] || fail "the native search found nothing"
same "$work/rows.native" "$work/rows.win" "search rows"
same "$here/native/found.fls" "$here/win/found.fls" "found.fls"
tr -d '\r' <"$here/win/verify.out" >"$work/verify.win"
same "$here/native/verify.out" "$work/verify.win" "verify output"
# Streams named after the disc files, non-ASCII ones included, with the same bytes.
(cd "$here/native/streams" && ls) >"$work/streams.native"
(cd "$here/win/streams" && ls) >"$work/streams.win"
same "$work/streams.native" "$work/streams.win" "extracted file names"
for name in 'MOVIE/ÉTÉ.PSS' 'MOVIE/夏の映画.PSS'; do
    grep -q "$name" "$work/rows.win" || fail "no row names $name: $(cat "$work/rows.win")"
done
while IFS= read -r file; do same "$here/native/streams/$file" "$here/win/streams/$file" "stream $file"; done <"$work/streams.native"
# Movies: the same names, streams, codec data and packets (the muxer's segment ID is random).
(cd "$movies/native/movies" && ls) >"$work/movies.native"
(cd "$movies/win/movies" && ls) >"$work/movies.win"
same "$work/movies.native" "$work/movies.win" "movie names"
while IFS= read -r file; do
    ffmpeg -nostdin -v error -i "$movies/native/movies/$file" -map 0 -c copy -f framemd5 - >"$work/frames.native"
    ffmpeg -nostdin -v error -i "$movies/win/movies/$file" -map 0 -c copy -f framemd5 - >"$work/frames.win"
    grep -q '^#media_type 0: video' "$work/frames.native" || fail "movie $file has no video"
    same "$work/frames.native" "$work/frames.win" "movie $file streams and packets"
done <"$work/movies.native"
same "$here/native/tone.vag" "$here/win/tone.vag" "converted VAG"

if [ "$failures" -ne 0 ]; then
    for name in search list extract movies verify convert; do echo "== $name (Windows)"; head -20 "$here/win/$name.out"; done
    exit 1
fi
echo "reelhound-cli.exe and quavern-cli.exe match the native programs"
