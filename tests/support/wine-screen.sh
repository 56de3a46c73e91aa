#!/bin/sh
# Runs a Windows test program in a Wine prefix of its own, on an X screen of its own, at a given
# DPI (Wine's LogPixels; a new prefix has 96) and screen size: the suite's other tests keep their
# 96 DPI screen, and a test run this way may run beside them.
#   wine-screen.sh DPI WIDTHxHEIGHT PROGRAM.exe [ARGS...]
# The program is told the DPI asked for in TEST_SCREEN_DPI, to check that it took effect.
set -eu
dpi=$1 size=$2
shift 2
here=$(cd "$(dirname "$0")/../.." && pwd)
prefix=$(mktemp -d /tmp/wine-screen.XXXXXX)
cleanup() {
    WINEPREFIX=$prefix "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k >/dev/null 2>&1 || true
    rm -rf "$prefix"
}
trap cleanup EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all TEST_SCREEN_DPI="$dpi"
xvfb-run -a -s "-screen 0 ${size}x24" sh -c '
    run="$1"; dpi="$2"; shift 2
    "$run" wineboot -i >/dev/null 2>&1
    if [ "$dpi" != 96 ]; then
        "$run" reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
        "$run" reg add "HKCC\\Software\\Fonts" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
        # Processes started from here on read the new DPI; the desktop is started again with it.
        "$(command -v wineserver || echo /usr/lib/wine/wineserver)" -k >/dev/null 2>&1 || true
        "$run" wineboot >/dev/null 2>&1
    fi
    "$run" "$@"
' sh "$here/scripts/wine-run" "$dpi" "$@"
