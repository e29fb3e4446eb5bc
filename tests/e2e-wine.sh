#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# e2e-wine.sh KVIRQEL.exe KVIR-RESULTS.exe DLL_DIRS LINUX_KVIR_RESULTS ARTIFACTS
# The Windows program under Wine on the X server run-in-xvfb.sh gives it,
# driven with xdotool: the system menu's "О программе" (Alt+Space, the last
# entry) opens the About dialog, its OK reveals the choice of form, a form
# is chosen, the names typed, the 145 items answered with the digit keys, the
# program closed while its closing sound plays, and the record the program
# wrote is read back by the Linux kvir-results, which must show the same as
# the Windows one. Screenshots go to ARTIFACTS.
# DLL_DIRS: the folders of the DLLs the programs load (Qt's, libpq's,
# OpenSSL's), colon-separated.
#
# Run beside a PulseAudio server (with-pulseaudio.sh), as a desktop has one,
# Wine's audio driver plays the sounds to it: a sound still playing as the
# process exits once crashed that driver, which a run with no server to play
# to never shows.
set -euo pipefail

program=$1
windows_tool=$2
dll_dirs=$3
linux_tool=$4
artifacts=$5

if [ ! -x "$linux_tool" ]; then
    echo "SKIP: no Linux kvir-results at $linux_tool (make test builds it)" >&2
    exit 77
fi
command -v xdotool >/dev/null 2>&1 || { echo "SKIP: xdotool is not installed" >&2; exit 77; }

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
WINEPATH=
IFS=: read -r -a dirs <<<"$dll_dirs"
for dir in "${dirs[@]}"; do
    WINEPATH+="${WINEPATH:+;}Z:$(printf '%s' "$dir" | tr / '\\')"
done
export WINEPATH
export WINEQT_FORCE_STDERR_LOGGING=1
timeout_s=${KVIR_E2E_TIMEOUT:-60}
main_title="KVIR - Опросник Тиворан"
pid=

# shellcheck source=tests/e2e-steps.sh
. "$(dirname "$0")/e2e-steps.sh"
cleanup() {
    wineserver --kill 2>/dev/null || true
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

visible_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
caption_is() { [ "$(xdotool getwindowname "$main")" = "$1" ]; }
expect_caption() { until_ok "the caption \"$1\"" caption_is "$1"; }

# A prefix of its own, Wine's fonts in it, and windows Wine frames itself:
# there is no window manager here to draw title bars and system menus.
wineboot --init >/dev/null 2>&1 || true
wineserver --wait
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
# Now and then the first program of a new prefix fails to start (exit code
# 53); tried again, it starts. Without this setting every later step fails.
managed_off=
for _ in 1 2 3; do
    if wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1; then
        managed_off=1
        break
    fi
    wineserver --wait
done
[ -n "$managed_off" ] || fail "could not tell Wine to frame its windows itself (reg add failed)"
wineserver --wait

wine "$program" >"$artifacts/program.log" 2>&1 &
pid=$!
until_ok "the main window" has_window "^$main_title\$"
main=$(visible_window "^$main_title\$")
sleep 1
shot 1-start-page

xdotool key --window "$main" alt+space
sleep 1
shot 2-system-menu
xdotool key Up Return
until_ok "the About dialog from the system menu" has_window "^About\$"
shot 3-about
xdotool key Return
until_ok "the About dialog to close" no_window "^About\$"
shot 4-form-choice

xdotool key --delay 50 Down Down Down Down
xdotool key Return
expect_caption "Вы не указали Фамилию И.О. оцениваемого"
# Latin letters: xdotool's Cyrillic capitals reach a Wine window in lower case.
xdotool key Tab
xdotool type --delay 20 "Petrov P.P."
xdotool key Return
expect_caption "Вы не указали должность оцениваемого"
xdotool key Tab
xdotool type --delay 20 "Head of unit"
xdotool key Return
expect_caption "Вы не указали вашу Фамилию И.О."
xdotool key Tab
xdotool type --delay 20 "Sidorova A.B."
xdotool key Return
expect_caption "Вы не указали вашу должность"
xdotool key Tab
xdotool type --delay 20 "Manager"
xdotool key Return
expect_caption "KVIR.QEL - Оценка коллеги - Sidorova A.B."
xdotool key --delay 50 1 Return
sleep 1
shot 5-item-2

keys=()
for item in $(seq 2 145); do
    keys+=("$(((item - 1) % 7 + 1))" Return)
done
xdotool key --delay 20 "${keys[@]}"

# The user's application data, whatever Wine named the user.
record_made() {
    results=$(find "$WINEPREFIX/drive_c/users" -path '*/AppData/Roaming/kvirqel/results' | head -n1)
    [ -n "$results" ] && compgen -G "$results/*.json"
}
results=
until_ok "the finished record" record_made
sleep 1
shot 6-finish
records=("$results"/*.json)
[ ${#records[@]} -eq 1 ] || fail "expected one finished record in $results"
for detail in "Petrov P.P." "Head of unit" "Sidorova A.B." "Manager" "Оценка коллеги"; do
    grep -qF "\"$detail\"" "${records[0]}" || fail "the record lacks \"$detail\""
done

# Closed (Alt+F4) while the closing sound still plays: the program ends, and
# cleanly.
xdotool key alt+F4
expect_clean_exit "Alt+F4 after the finish"

# The record made on Windows, read by both tools: the same list, the same
# totals.
id=$(basename "${records[0]}" .json)
id=${id##*-}
linux_show=$("$linux_tool" --dir "$results" show "$id") || fail "Linux kvir-results cannot show it: $linux_show"
windows_show=$(wine "$windows_tool" --dir "$(printf 'Z:%s' "$results" | tr / '\\')" show "$id" 2>&1 | tr -d '\r') ||
    fail "Windows kvir-results cannot show it: $windows_show"
[ "$linux_show" = "$windows_show" ] || {
    diff <(echo "$linux_show") <(echo "$windows_show") >&2 || true
    fail "the two tools show the record differently"
}
echo "$linux_show" | grep -q "Petrov P.P." || fail "Linux kvir-results shows no subject: $linux_show"
# Item n was answered (n - 1) % 7 + 1, and every item belongs to one scale:
# the 23 totals add up to the answers' sum over the 145 items.
expected=0
for item in $(seq 1 145); do
    expected=$((expected + (item - 1) % 7 + 1))
done
sums=$(echo "$linux_show" | awk '$NF ~ /^[0-9]+,[0-9]+$/ && $(NF-1) ~ /^[0-9]+$/ && $(NF-2) ~ /^[0-9]+$/ && $(NF-3) ~ /^[0-9]+$/ { total += $(NF-3); items += $(NF-2); scales++ }
    END { print scales, items, total }')
[ "$sums" = "23 145 $expected" ] || fail "scales, items and total sum are $sums, not 23 145 $expected"
echo "record $id, as Linux kvir-results shows it:"
echo "$linux_show"
