#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The practitioner's window driven as a person drives it, under run-in-xvfb.sh
# (no window manager, so keyboard focus follows the pointer): a results folder
# chosen in the Open dialog, a manager found by typing the name, their
# comparison opened and saved as PDF, and the PDF read back with pdftotext.
#
# usage: e2e-results-window.sh PROGRAM FIXTURE_TOOL ARTIFACT_DIR
#
# Screenshots of the main moments land in ARTIFACT_DIR for a person to look
# at; they are not compared.
set -euo pipefail

program=$1
fixture=$2
artifacts=$3

if ! command -v xdotool >/dev/null 2>&1; then
    echo "SKIP: xdotool is not installed (Debian package xdotool); this test drives the program with it" >&2
    exit 77
fi
for tool in import pdftotext; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
done

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
work=$(mktemp -d)
# No assessment on this computer yet: the looked-up folder does not exist.
export XDG_DATA_HOME="$work/data"
export HOME="$work/home"
mkdir -p "$HOME"
folder="$work/pc-2/results"
pdf="$work/comparison.pdf"
"$fixture" "$folder"
timeout_s=${KVIR_E2E_TIMEOUT:-60}
title="KVIR.QEL — Результаты"
pid=

# shellcheck source=tests/e2e-steps.sh
. "$(dirname "$0")/e2e-steps.sh"
trap stop_program EXIT

visible_window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }
# Qt takes a window for active only when it is given the X focus (there is no
# window manager to do it); the pointer goes there too, where focus follows it.
focus() {
    xdotool mousemove --window "$1" 60 60
    xdotool windowfocus --sync "$1"
}

# The Cyrillic search is typed through a Russian group, as a Russian desktop
# has it; xdotool then needs no keys remapped on the fly.
setxkbmap -layout us,ru

"$program" >"$artifacts/program.log" 2>&1 &
pid=$!
until_ok "the results window" has_window "^$title\$"
main=$(visible_window "^$title\$")
focus "$main"
# Give the window time to lay itself out before the first picture.
sleep 0.5
shot 1-first-start

# File → Open folder (Ctrl+O); the folder's path typed into the dialog.
xdotool key ctrl+o
until_ok "the Open folder dialog" has_window "^Открыть папку результатов\$"
dialog=$(visible_window "^Открыть папку результатов\$")
focus "$dialog"
xdotool key ctrl+a
xdotool type --delay 5 "$folder"
shot 2-open-folder
xdotool key Return
until_ok "the Open folder dialog to close" no_window "^Открыть папку результатов\$"
focus "$main"
sleep 0.5
shot 3-list

# Find (Ctrl+F), the manager's name typed as people type it; Enter takes the
# search to its first result, Ctrl+M opens that manager's comparison.
xdotool key ctrl+f
xdotool type --delay 20 "петров пётр"
xdotool key Return
sleep 0.3
shot 4-found
xdotool key ctrl+m
sleep 0.5
shot 5-comparison

# Save PDF (Ctrl+S): the dialog offers a name; the path typed over it.
xdotool key ctrl+s
until_ok "the Save PDF dialog" has_window "^Сохранить PDF\$"
dialog=$(visible_window "^Сохранить PDF\$")
focus "$dialog"
xdotool key ctrl+a
xdotool type --delay 5 "$pdf"
shot 6-save-pdf
xdotool key Return
until_ok "the Save PDF dialog to close" no_window "^Сохранить PDF\$"
until_ok "the PDF" test -s "$pdf"

text=$(pdftotext -layout -enc UTF-8 "$pdf" - | tr -s ' ')
grep -qF "Петров Пётр Петрович" <<<"$text" || fail "the PDF does not name the manager: $text"
# Scale A: the manager rates themself 3, all seven others 4 (the fixture);
# the other manager of a like name (Петрова) is not counted.
grep -E "^А Разъяснение целей.* 3,00 .* 4,00 \(7\) −1,00" <<<"$text" >/dev/null ||
    fail "the PDF's scale A is not self 3,00, all others 4,00 (7): $(grep "Разъяснение" <<<"$text")"
grep -qF "Петрова" <<<"$text" && fail "the PDF counts another manager"
# The second page, as in the window: what the scales mean.
second=$(pdftotext -f 2 -l 2 -layout -enc UTF-8 "$pdf" - | tr -s ' ')
grep -qF "Что означают шкалы" <<<"$second" || fail "the PDF's page 2 is not the scales' meanings: $second"

focus "$main"
xdotool key ctrl+q
expect_clean_exit "Ctrl+Q"
echo "results window OK: folder opened, manager found, comparison saved as PDF"
