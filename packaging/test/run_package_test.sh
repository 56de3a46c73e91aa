#!/bin/sh
# Packs the win64 build as a release does, unpacks each program's zip into a fresh folder and runs
# the programs from there (package_test.exe under Wine).
#   run_package_test.sh SOURCE_DIR BIN_DIR
set -eu
root=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$root/scripts/package" --presets win64 --no-build --dest "$work/dist"
mkdir "$work/unpacked"
for archive in "$work"/dist/*.zip; do unzip -q "$archive" -d "$work/unpacked"; done
# Wine sees the Unix root as drive Z:.
PACKAGE_DIR="Z:$(printf '%s' "$work/unpacked" | tr / '\\')"
export PACKAGE_DIR
"$root/scripts/wine-run" "$bin/package_test.exe"
# The command-line programs start from the fresh folder too.
for cli in "$work"/unpacked/Reelhound-*/reelhound-cli.exe "$work"/unpacked/Quavern-*/quavern-cli.exe; do
    version=$("$root/scripts/wine-run" "$cli" --version | tr -d '\r')
    case "$version" in
        *-cli\ [0-9]*) ;;
        *) echo "$cli --version printed: $version"; exit 1 ;;
    esac
done
