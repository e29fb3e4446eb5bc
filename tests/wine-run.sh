#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# wine-run.sh PROGRAM.exe [ARGUMENT...]
# Runs a Windows program of the build under Wine, the way CTest runs every
# test of the Windows build (it is the build's cross-compiling emulator).
#
# The Wine prefix is the tests' own (WINEPREFIX, set by CTest inside the build
# folder): it is made on first use, with Wine's own fonts in it, and its user
# profile is the one the tests may fill. Qt's DLLs and the MinGW runtime are
# found through KVIR_WINE_DLL_DIRS (Unix folders, colon-separated). Qt reads
# no QT_* variable under Wine unless it is given with a WINE prefix, and
# writes its messages to the debugger instead of stderr unless told otherwise.
#
#   KVIR_WINE_PLATFORM   the Qt platform: offscreen (the default) or windows
#   KVIR_WINE_FONTDIR    the font folder of the offscreen platform
set -euo pipefail

: "${WINEPREFIX:?must name the Wine prefix of the tests}"
export WINEPREFIX
export WINEDEBUG="${WINEDEBUG:--all}"
# No offer to download Mono or Gecko when the prefix is made.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# A Unix path as Wine's drive Z: shows it.
windows_path() {
    printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"
}

winepath=""
IFS=: read -r -a dll_dirs <<<"${KVIR_WINE_DLL_DIRS:-}"
for dir in "${dll_dirs[@]}"; do
    [ -n "$dir" ] || continue
    winepath+="${winepath:+;}$(windows_path "$dir")"
done
export WINEPATH="$winepath"

export WINEQT_QPA_PLATFORM="${KVIR_WINE_PLATFORM:-offscreen}"
fontdir="${KVIR_WINE_FONTDIR:-/usr/share/fonts/truetype/dejavu}"
WINEQT_QPA_FONTDIR="$(windows_path "$fontdir")"
export WINEQT_QPA_FONTDIR
export WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_ASSUME_STDERR_HAS_CONSOLE=1
# The suites empty the program's folder of this profile's application data,
# which they may do only here.
export KVIR_TEST_OWN_PROFILE=1

mkdir -p "$(dirname "$WINEPREFIX")"
(
    flock 9
    if [ ! -e "$WINEPREFIX/.kvir-ready" ]; then
        wineboot --init >/dev/null 2>&1 || true
        wineserver --wait || true
        fonts="$WINEPREFIX/drive_c/windows/Fonts"
        mkdir -p "$fonts"
        cp /usr/share/wine/fonts/*.ttf "$fonts/" 2>/dev/null || true
        touch "$WINEPREFIX/.kvir-ready"
    fi
) 9>"$WINEPREFIX.lock"

# A window on the windows platform belongs to the X server of this run: Wine's
# server and desktop are started afresh for it and stopped after it, so that
# none of them stays tied to an X server that is gone.
if [ "$WINEQT_QPA_PLATFORM" = windows ]; then
    wineserver --kill 2>/dev/null || true
    status=0
    wine "$@" || status=$?
    wineserver --kill 2>/dev/null || true
    exit "$status"
fi
exec wine "$@"
