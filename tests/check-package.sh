#!/usr/bin/env bash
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
for needed in libqt6widgets6 libqt6gui6 libqt6core6 fonts-dejavu-core fonts-liberation2; do
    grep -q -E "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
[ -n "$(field Maintainer)" ] || fail "no Maintainer"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in ./usr/bin/kvirqel "./usr/share/applications/$app_id.desktop" \
    "./usr/share/metainfo/$app_id.metainfo.xml"; do
    grep -qx -- "$path" <<<"$contents" || fail "package lacks $path"
done

# Unpacked into a scratch root, the menu entry's command is the packaged program.
root="$work/root"
dpkg-deb -x "$deb" "$root"
exec_program=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/$app_id.desktop" | awk '{print $1}')
[ -x "$root/usr/bin/$exec_program" ] || fail "Exec=$exec_program is not in the package's usr/bin"

echo "package OK: $(basename "$deb")"
echo "Depends: $depends"
