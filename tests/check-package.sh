#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree with CPack, as `make package`
# does, and checks what it holds and what it asks for: the installed files
# under /usr, library dependencies found by dpkg-shlibdeps, and the fonts.
#
# usage: check-package.sh BUILD_DIR APP_ID
set -euo pipefail

build=$1
app_id=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || {
    cat "$work/cpack.log" >&2
    fail "cpack could not build the package"
}
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb, found: ${debs[*]}"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = kvirqel ] || fail "package name is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture '$(field Architecture)'"
depends=$(field Depends)
# libpq5 is named by hand: the programs load it when a server is named, so
# dpkg-shlibdeps does not see it.
for needed in libqt6widgets6 libqt6gui6 libqt6core6 libqt6multimedia6 libx11-6 fonts-dejavu-core fonts-liberation2 \
    qt6-translations-l10n libpq5; do
    grep -q -E "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/kvirqel ./usr/bin/kvir-results ./usr/bin/kvir-results-gui \
    ./usr/libexec/kvirqel/kvir-results-pages \
    "./usr/share/applications/$app_id.desktop" ./usr/share/applications/org.kvirqel.Results.desktop \
    "./usr/share/metainfo/$app_id.metainfo.xml"; do
    grep -qx -- "$path" <<<"$contents" || fail "package lacks $path"
done

# Unpacked into a scratch root, the menu entry's command is the packaged program.
root="$work/root"
dpkg-deb -x "$deb" "$root"
exec_line=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop" | sed 's/ %[a-zA-Z]//g')
exec_program=${exec_line%% *}
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec=$exec_program is not in the package's usr/bin"
# Debian's own checker: no error at all, and nothing about the licence file.
if command -v lintian >/dev/null 2>&1; then
    lintian --allow-root --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1 || true
    if grep -E '^E: ' "$work/lintian.log" >&2 || grep -E '^[EW]: .*copyright' "$work/lintian.log" >&2; then
        fail "lintian reports the problems above"
    fi
    echo "lintian: no errors"
else
    echo "lintian is not installed (Debian package lintian); its check was left out" >&2
fi
[ -f "$root/usr/share/doc/kvirqel/copyright" ] || fail "package lacks its copyright file"

echo "package OK: $(basename "$deb")"
echo "Depends: $depends"

# And it starts, as the desktop's menu starts it: the command looked up on PATH,
# where the package puts its program. Esc on the start page ends it again.
if ! command -v xdotool >/dev/null 2>&1 || [ -z "${DISPLAY:-}" ]; then
    echo "SKIP: starting the packaged program needs an X server and xdotool" >&2
    exit 77
fi
XDG_DATA_HOME="$work/data" PATH="$root/usr/bin:$PATH" sh -c "exec $exec_line" >"$work/program.log" 2>&1 &
pid=$!
window=
for _ in $(seq 1 600); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name "^KVIR - Опросник Тиворан\$" 2>/dev/null | head -n1 || true)
    [ -n "$window" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/program.log" >&2; fail "the packaged program ended at once"; }
    sleep 0.05
done
[ -n "$window" ] || { kill "$pid"; fail "the packaged program showed no main window"; }
[ "$(readlink "/proc/$pid/exe")" = "$root/usr/bin/$exec_program" ] ||
    { kill "$pid"; fail "the menu entry started $(readlink "/proc/$pid/exe"), not the packaged program"; }
xdotool mousemove --window "$window" 500 300 key Escape
for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "Esc on the start page did not end the program"; }
wait "$pid" || fail "the packaged program ended with status $?"
echo "the menu entry's command starts the packaged program"
