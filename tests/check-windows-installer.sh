#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# check-windows-installer.sh INSTALLER.exe [xlsx|no-xlsx]
# The installer that `make windows` builds, run silently (/S) in a fresh Wine
# prefix of its own: the files where they belong, the Start-menu entry, the
# installed programs starting from their folder with nothing but the DLLs
# beside them, and the uninstaller taking it all away again.
set -euo pipefail

installer="$1"
xlsx="${2:-no-xlsx}"
if [ ! -f "$installer" ]; then
    echo "no installer at $installer: make windows builds it" >&2
    exit 1
fi

WINEPREFIX="$(mktemp -d)/prefix"
export WINEPREFIX
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# Nothing from the build: the installed programs must find all they need.
unset WINEPATH
cleanup() {
    wineserver --kill 2>/dev/null || true
    rm -rf "$(dirname "$WINEPREFIX")"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

wineboot --init >/dev/null 2>&1 || true
wineserver --wait

wine "$installer" /S >/dev/null 2>&1 || fail "the installer exited with $?"
wineserver --wait

folder="$WINEPREFIX/drive_c/Program Files/KVIR.QEL"
[ -d "$folder" ] || fail "nothing installed in C:\\Program Files\\KVIR.QEL"
for file in kvirqel.exe kvir-results.exe kvir-results-pages.exe kvir-results-gui.exe Qt6Core.dll Qt6Gui.dll \
    Qt6Widgets.dll Qt6PrintSupport.dll translations/qtbase_ru.qm libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll platforms/qwindows.dll \
    platforms/qoffscreen.dll styles/qwindowsvistastyle.dll libpq.dll libcrypto-3-x64.dll \
    libssl-3-x64.dll LICENSE.txt \
    THIRD-PARTY-NOTICES.txt Uninstall.exe; do
    [ -f "$folder/$file" ] || fail "$file is not installed"
done
grep -q "GNU GENERAL PUBLIC LICENSE" "$folder/LICENSE.txt" || fail "LICENSE.txt is not the GPL"
for notice in "GNU LESSER GENERAL PUBLIC LICENSE" "GCC RUNTIME LIBRARY EXCEPTION" \
    "Permission is hereby granted, free of charge" "Upstream-Name: sodium" \
    "PostgreSQL Database Management System" "Apache License"; do
    grep -q "$notice" "$folder/THIRD-PARTY-NOTICES.txt" || fail "the notices lack \"$notice\""
done
if [ "$xlsx" = xlsx ]; then
    for notice in "Upstream-Name: libxlsxwriter" "Mozilla Public License Version 2.0" \
        "Upstream-Name: zlib"; do
        grep -q "$notice" "$folder/THIRD-PARTY-NOTICES.txt" ||
            fail "the notices lack \"$notice\" (the .xlsx export links libxlsxwriter)"
    done
fi
link=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'KVIR.QEL.lnk' | head -n1)
[ -n "$link" ] || fail "no Start-menu entry KVIR.QEL"
results_link=$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'KVIR.QEL — Результаты.lnk' |
    head -n1)
[ -n "$results_link" ] || fail "no Start-menu entry \"KVIR.QEL — Результаты\" (entries: $(
    find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name '*.lnk' -printf '%f ' || true))"
echo "installed: $(cd "$folder" && find . -type f | wc -l) files, Start-menu entries" \
    "${link#"$WINEPREFIX"/} and $(basename "$results_link")"

# kvir-results from the installed folder, Qt's DLLs loaded from beside it.
out=$(cd "$folder" && wine ./kvir-results.exe --help 2>&1) || fail "installed kvir-results failed: $out"
echo "$out" | grep -q "kvir-results" || fail "kvir-results --help said: $out"
echo "kvir-results --help: $(echo "$out" | head -n1)"
# A page command, which kvir-results hands to kvir-results-pages beside it.
out=$(cd "$folder" && wine ./kvir-results.exe report --help 2>&1) ||
    fail "installed kvir-results report --help failed: $out"
echo "$out" | grep -q "report ID" || fail "kvir-results report --help said: $out"
# The window program, on the offscreen platform (no display is needed): it
# must still be running after a few seconds, its window up.
(cd "$folder" && WINEQT_QPA_PLATFORM=offscreen wine ./kvirqel.exe >/dev/null 2>&1) &
program=$!
sleep 5
kill -0 "$program" 2>/dev/null || fail "the installed kvirqel.exe ended at once"
wineserver --kill 2>/dev/null || true
wait "$program" 2>/dev/null || true
# The results window the same way, over a folder with nothing in it yet.
(cd "$folder" && WINEQT_QPA_PLATFORM=offscreen wine ./kvir-results-gui.exe >/dev/null 2>&1) &
program=$!
sleep 5
kill -0 "$program" 2>/dev/null || fail "the installed kvir-results-gui.exe ended at once"
wineserver --kill 2>/dev/null || true
wait "$program" 2>/dev/null || true

wine "$folder/Uninstall.exe" /S >/dev/null 2>&1 || fail "the uninstaller exited with $?"
wineserver --wait
# The uninstaller works from a copy of itself, which ends after the original.
for _ in $(seq 1 20); do
    [ -e "$folder/kvirqel.exe" ] || break
    sleep 0.5
done
[ ! -e "$folder/kvirqel.exe" ] || fail "kvirqel.exe is still there after uninstalling"
[ -z "$(find "$WINEPREFIX/drive_c" -path '*Start Menu*' -name 'KVIR.QEL*.lnk')" ] ||
    fail "a Start-menu entry is still there after uninstalling"
echo "uninstalled"

# Installed again for a team's folder: the folder made, and the folder and the
# practitioner's public key set for every user.
key="kvirqel-public-key-1:IfDMU2mwlgAv0vboMNg6JNcrET8kvzXdVWXsU875Y1c"
wine "$installer" /S '/RESULTS=C:\kvirqel-team' "/PUBLICKEY=$key" >/dev/null 2>&1 ||
    fail "the installer with /RESULTS= and /PUBLICKEY= exited with $?"
wineserver --wait
[ -d "$WINEPREFIX/drive_c/kvirqel-team" ] || fail "/RESULTS= made no folder C:\\kvirqel-team"
settings=$(wine reg query 'HKLM\Software\kvirqel\kvirqel\results' 2>&1 | tr -d '\r')
echo "$settings" | grep -q 'folder.*C:\\kvirqel-team' || fail "/RESULTS= set no folder: $settings"
echo "$settings" | grep -qF "$key" || fail "/PUBLICKEY= set no key: $settings"
echo "team folder and key set for every user"
wine "$folder/Uninstall.exe" /S >/dev/null 2>&1 || fail "the second uninstall exited with $?"
wineserver --wait
