#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a staging folder (DESTDIR, prefix /usr) and checks
# that everything lands where a desktop looks for it: the program on PATH, the
# menu entry, the AppStream entry and the theme icon at each size, with the
# names in the entries pointing at files that exist. The practitioner's window
# has a menu entry of its own beside the participant's.
#
# usage: check-install.sh BUILD_DIR APP_ID ICON_SIZE...
set -euo pipefail

build=$1
app_id=$2
shift 2
sizes=("$@")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

usr="$stage/usr"
desktop="$usr/share/applications/$app_id.desktop"
metainfo="$usr/share/metainfo/$app_id.metainfo.xml"

for program in kvirqel kvir-results kvir-results-gui; do
    [ -x "$usr/bin/$program" ] || fail "usr/bin/$program missing or not executable"
done
# The pages program lies among those the package starts itself, and the
# installed kvir-results finds it there.
pages="$usr/libexec/kvirqel/kvir-results-pages"
[ -x "$pages" ] || fail "usr/libexec/kvirqel/kvir-results-pages missing or not executable"
report_help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$usr/bin/kvir-results" report --help 2>&1) ||
    fail "the installed kvir-results cannot start the pages program: $report_help"
grep -q "report ID" <<<"$report_help" || fail "the installed kvir-results report --help said: $report_help"
[ -f "$desktop" ] || fail "desktop entry missing: usr/share/applications/$app_id.desktop"
[ -f "$metainfo" ] || fail "AppStream entry missing: usr/share/metainfo/$app_id.metainfo.xml"

desktop-file-validate "$desktop" || fail "desktop entry does not validate"
appstreamcli validate --no-net "$metainfo" >/dev/null || {
    appstreamcli validate --no-net "$metainfo" >&2 || true
    fail "AppStream entry does not validate"
}

key() { sed -n "s/^$1=//p" "$desktop" | head -n1; }
[ "$(key Name)" = "KVIR.QEL" ] || fail "desktop entry Name is '$(key Name)', not KVIR.QEL"
exec_program=$(key Exec | awk '{print $1}')
[ -x "$usr/bin/$exec_program" ] || fail "Exec=$exec_program is not an installed program in usr/bin"
icon=$(key Icon)
[ "$icon" = "$app_id" ] || fail "Icon=$icon, expected the application id $app_id"
# The practitioner's entry: its own name, its program, the package's icon.
results_desktop="$usr/share/applications/org.kvirqel.Results.desktop"
[ -f "$results_desktop" ] || fail "desktop entry missing: usr/share/applications/org.kvirqel.Results.desktop"
desktop-file-validate "$results_desktop" || fail "the results window's desktop entry does not validate"
results_key() { sed -n "s/^$1=//p" "$results_desktop" | head -n1; }
[ "$(results_key Name)" = "KVIR.QEL — Результаты" ] ||
    fail "the results window's entry Name is '$(results_key Name)'"
[ "$(results_key Exec)" = kvir-results-gui ] && [ -x "$usr/bin/kvir-results-gui" ] ||
    fail "the results window's entry starts '$(results_key Exec)', not the installed kvir-results-gui"
[ "$(results_key Icon)" = "$app_id" ] || fail "the results window's entry Icon is '$(results_key Icon)'"

grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "AppStream entry does not launch $app_id.desktop"
grep -q "<name>KVIR.QEL</name>" "$metainfo" || fail "AppStream name is not KVIR.QEL"
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$metainfo" ||
    fail "AppStream entry does not name the licence"
grep -q "^License: GPL-3.0+" "$usr/share/doc/kvirqel/copyright" 2>/dev/null ||
    fail "usr/share/doc/kvirqel/copyright missing or without the licence"

for size in "${sizes[@]}"; do
    png="$usr/share/icons/hicolor/${size}x${size}/apps/$icon.png"
    [ -f "$png" ] || fail "icon missing: ${png#"$stage"/}"
    file -b "$png" | grep -q "PNG image data, $size x $size," ||
        fail "${png#"$stage"/} is not a ${size}x${size} PNG: $(file -b "$png")"
done

# Nothing else: no static libraries, headers or test programs in the package.
unexpected=$(cd "$stage" && find . -type f | grep -v -E "^\./usr/(bin/kvirqel|bin/kvir-results|bin/kvir-results-gui|libexec/kvirqel/kvir-results-pages|share/applications/($app_id|org\.kvirqel\.Results)\.desktop|share/metainfo/$app_id\.metainfo\.xml|share/icons/hicolor/[0-9]+x[0-9]+/apps/$app_id\.png|share/doc/kvirqel/(copyright|changelog\.gz))$" || true)
[ -z "$unexpected" ] || fail "unexpected files installed: $unexpected"

echo "install layout OK (${#sizes[@]} icon sizes)"
