#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A whole assessment on the real program, driven as a person would drive it,
# under run-in-xvfb.sh (an Xvfb of its own, no window manager, so keyboard focus
# follows the pointer). The keyboard map is us,ru with the US group active, as a
# Russian user's desktop might have it before the program starts.
#
# usage: e2e-assessment.sh PROGRAM XHELPER ARTIFACT_DIR
#
# Screenshots of the main moments land in ARTIFACT_DIR for a person to look
# at; they are not compared.
set -euo pipefail

program=$1
xhelper=$2
artifacts=$3

if ! command -v xdotool >/dev/null 2>&1; then
    echo "SKIP: xdotool is not installed (Debian package xdotool); this test drives the program with it" >&2
    exit 77
fi
for tool in setxkbmap import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
done

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
# The program keeps its results under the user's data folder; this run's go to
# a folder of its own, where the finished record is looked at afterwards.
work=$(mktemp -d)
export XDG_DATA_HOME="$work/data"
results_dir="$XDG_DATA_HOME/kvirqel/results"
# Sanitizer builds start and run several times slower.
timeout_s=${KVIR_E2E_TIMEOUT:-60}
main_title="KVIR - Опросник Тиворан"
pid=

# shellcheck source=tests/e2e-steps.sh
. "$(dirname "$0")/e2e-steps.sh"
on_failure() {
    [ -n "${main:-}" ] && echo "window caption: $(xdotool getwindowname "$main" 2>/dev/null || echo '(gone)')"
    true
}
trap stop_program EXIT

visible_window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }
main_shown() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$main"; }
caption_is() { [ "$(xdotool getwindowname "$main")" = "$1" ]; }
pointer_at() { [ "$(xdotool getmouselocation | awk '{print $1, $2}')" = "x:$1 y:$2" ]; }
group_is() { [ "$("$xhelper" group)" = "$1" ]; }

# Pixels of the closing message's pure blue on screen; nothing else in the
# window is drawn in that colour.
blue_pixels() {
    import -window root png:- 2>/dev/null |
        convert png:- -fill black +opaque "rgb(0,0,255)" -fill white -opaque "rgb(0,0,255)" \
            -format "%[fx:int(mean*w*h)]" info:
}
closing_text_shown() { [ "$(blue_pixels)" -gt 500 ]; }

expect_caption() {
    until_ok "the caption \"$1\"" caption_is "$1"
}

setxkbmap -layout us,ru
"$xhelper" lock 0
group_is 0 || fail "could not make the US group active before the start"
xdotool mousemove 700 700

"$program" >"$artifacts/program.log" 2>&1 &
pid=$!
until_ok "the main window" has_window "^$main_title\$"
main=$(visible_window "^$main_title\$")
until_ok "the Russian keyboard group at start-up" group_is 1
shot 1-start-page

# The About dialog from the menu bar, confirmed with OK.
xdotool mousemove --window "$main" 30 10 click 1
until_ok "the About dialog" has_window "^About\$"
about=$(visible_window "^About\$")
shot 2-about
xdotool mousemove --window "$about" 148 208 click 1
until_ok "the About dialog to close" no_window "^About\$"
shot 3-form-choice

# The pointer rests on the main window, so the keys go there. OK left the
# focus in the form combo: four steps down to "Оценка коллеги", no Tab first.
xdotool key --delay 20 Down Down Down Down
xdotool key Return
expect_caption "Вы не указали Фамилию И.О. оцениваемого"

# Each detail typed in Cyrillic, one missing detail reported after another.
xdotool key Tab
xdotool type --delay 10 "Петров П.П."
xdotool key Return
expect_caption "Вы не указали должность оцениваемого"
xdotool key Tab
xdotool type --delay 10 "Начальник отдела"
xdotool key Return
expect_caption "Вы не указали вашу Фамилию И.О."
xdotool key Tab
xdotool type --delay 10 "Сидорова А.Б."
xdotool key Return
expect_caption "Вы не указали вашу должность"
xdotool key Tab
xdotool type --delay 10 "Менеджер"
shot 4-details
xdotool key Return
# The assessor's name reaches the caption as typed, in Cyrillic.
expect_caption "KVIR.QEL - Оценка коллеги - Сидорова А.Б."

until_ok "the pointer parked at 0,0 at the start of the test" pointer_at 0 0
group_is 1 || fail "the Russian keyboard group is not active during the test"
shot 5-test

# Move the pointer off the corner (still over the window, which keeps the
# keyboard focus), so that parking it again shows the finish.
xdotool mousemove 640 600
until_ok "the pointer to move" pointer_at 640 600
closing_text_shown && fail "the closing message is on screen before the last item"

keys=()
for item in $(seq 1 145); do
    keys+=("$(((item - 1) % 7 + 1))" Return)
done
xdotool key --delay 2 "${keys[@]}"

until_ok "the pointer parked at 0,0 at the finish" pointer_at 0 0
until_ok "the closing message" closing_text_shown
shot 6-finish

# The finished record holds the four details as they were typed, in Cyrillic.
until_ok "the finished record" compgen -G "$results_dir/*.json"
records=("$results_dir"/*.json)
[ ${#records[@]} -eq 1 ] && [ -f "${records[0]}" ] || fail "expected one finished record in $results_dir"
for detail in "Петров П.П." "Начальник отдела" "Сидорова А.Б." "Менеджер" "Оценка коллеги"; do
    grep -qF "\"$detail\"" "${records[0]}" || fail "the record lacks \"$detail\""
done

# After the finish no key acts: Esc, which closed the program on the start
# page, now leaves it open. The About dialog, opened after the keys, shows
# that the program has dealt with them.
xdotool key --delay 20 1 Return Escape
xdotool mousemove --window "$main" 30 10 click 1
until_ok "the About dialog after the finish" has_window "^About\$"
caption_is "KVIR.QEL - Оценка коллеги - Сидорова А.Б." || fail "the caption changed after the finish"
about=$(visible_window "^About\$")
xdotool mousemove --window "$about" 148 100 key Escape
until_ok "Esc to close the About dialog" no_window "^About\$"
main_shown || fail "the main window is gone after the finish"

# The close box ends the program, cleanly.
"$xhelper" close "$main"
expect_clean_exit "its window was closed"
echo "whole assessment OK: start-up, About, details, 145 items, finish, close"
