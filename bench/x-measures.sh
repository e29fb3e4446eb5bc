#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The benchmark's figures that need an X server, taken under run-in-xvfb.sh
# (an Xvfb of its own, no window manager). Program and baseline run
# alternately, RUNS times each for the start-up and STEP_RUNS times each for
# the keys. One line per run goes to OUT:
#   startup kvirqel|widgets|bare|text <µs exec → map> <VmHWM KiB at the map> <VmHWM KiB 300 ms later>
#   steps kvirqel|label|busy <CPU µs per step> <median µs digit> <median µs Enter> <worst µs> <worst key>
#
# usage: x-measures.sh BUILD RUNS STEP_RUNS OUT LOGS
set -euo pipefail

build=$1
runs=$2
step_runs=$3
out=$4
logs=$5

program=$build/app/kvirqel
bare=$build/bench/kvir_bench_bare
label=$build/bench/kvir_bench_label
xclient=$build/bench/kvir_bench_x
main_title="KVIR - Опросник Тиворан"
items=145
timeout_s=60

for tool in xdotool setxkbmap; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
done
mkdir -p "$logs"
: >"$out"

work=$(mktemp -d)
pid=
cleanup() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

# until_ok, has_window and no_window as the end-to-end scripts have them. A
# step that fails here only says why, on one line: the benchmark names it as
# what it could not measure.
# shellcheck source=../tests/e2e-steps.sh
source "$(dirname "$0")/../tests/e2e-steps.sh"
fail() {
    echo "$*" >&2
    exit 1
}
visible_window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }
caption_is() { [ "$(xdotool getwindowname "$main")" = "$1" ]; }
# A picture of the first run's main moments, for a person to see that the keys
# went where they should; taken outside the timed spans.
shot() { [ "$1" != 1 ] || import -window root "$logs/$2.png" 2>/dev/null || true; }

stop_program() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    pid=
}

# The keyboard map a Russian user's desktop might have; kvirqel makes its
# Russian group active, the label window leaves it alone. Digits and Enter are
# the same keys in both groups.
setxkbmap -layout us,ru

export XDG_DATA_HOME="$work/data"

# start_up NAME PROGRAM [ARGS...]: prints one start-up's figures.
start_up() {
    local side=$1
    shift
    "$xclient" startup "$@" 2>>"$logs/startup.log" ||
        fail "the start-up of $side could not be timed (see $logs/startup.log)"
}

# One untimed start of each first, so that neither pays for reading its
# libraries from disk; kvirqel's tells the size its window maps at, which the
# baselines are given.
line=$(start_up kvirqel "$program") || exit 1
size=${line##* }
start_up widgets "$bare" "$size" --widgets >/dev/null || exit 1
start_up bare "$bare" "$size" >/dev/null || exit 1
start_up text "$bare" "$size" --text >/dev/null || exit 1

# Start-up, alternately.
for run in $(seq 1 "$runs"); do
    line=$(start_up kvirqel "$program") || exit 1
    echo "startup kvirqel ${line% *}" >>"$out"
    line=$(start_up widgets "$bare" "$size" --widgets) || exit 1
    echo "startup widgets ${line% *}" >>"$out"
    line=$(start_up bare "$bare" "$size") || exit 1
    echo "startup bare ${line% *}" >>"$out"
    line=$(start_up text "$bare" "$size" --text) || exit 1
    echo "startup text ${line% *}" >>"$out"
done

# kvirqel from its start page to the first item, as a person gets there: the
# About dialog from the menu bar, OK, the self-assessment chosen, name and
# position typed, Enter.
steps_kvirqel() {
    local run=$1 side=${2:-kvirqel}
    rm -rf "$XDG_DATA_HOME"
    "$program" >"$logs/kvirqel-$run.log" 2>&1 &
    pid=$!
    until_ok "the main window" has_window "^$main_title\$"
    main=$(visible_window "^$main_title\$")
    xdotool mousemove --window "$main" 30 10 click 1
    until_ok "the About dialog" has_window "^About\$"
    about=$(visible_window "^About\$")
    xdotool mousemove --window "$about" 148 208 click 1
    until_ok "the About dialog to close" no_window "^About\$"
    xdotool mousemove --window "$main" 640 600
    xdotool key --delay 20 Tab Down
    xdotool key Return
    until_ok "the missing name reported" caption_is "Вы не указали вашу Фамилию И.О."
    xdotool key Tab
    xdotool type --delay 10 "Иванов И.И."
    xdotool key Return
    until_ok "the missing position reported" caption_is "Вы не указали вашу должность"
    xdotool key Tab
    xdotool type --delay 10 "Начальник отдела"
    xdotool key Return
    until_ok "the test page" caption_is "KVIR.QEL - Самооценка"
    shot "$run" kvirqel-first-item

    # With "busy", another process keeps the same disk writing and syncing
    # all the while, as a backup or a download would.
    local busy=
    if [ "$side" = busy ]; then
        (while :; do
            dd if=/dev/zero of="$work/busy.bin" bs=1M count=32 conv=fsync status=none || exit
        done) &
        busy=$!
    fi
    local result
    result=$("$xclient" steps "$main" "$pid" "$items" "$logs/steps-$side-$run.tsv") ||
        fail "kvirqel's keys could not be timed"
    # The run counts only if it went to the finish: the record is written.
    until_ok "the finished record" compgen -G "$XDG_DATA_HOME/kvirqel/results/*.json"
    if [ -n "$busy" ]; then
        kill "$busy" 2>/dev/null || true
        wait "$busy" 2>/dev/null || true
        rm -f "$work/busy.bin"
    fi
    shot "$run" "$side-finish"
    stop_program
    echo "steps $side $result" >>"$out"
}

steps_label() {
    local run=$1
    "$label" "$size" >"$logs/label-$run.log" 2>&1 &
    pid=$!
    until_ok "the label window" has_window "^kvir-bench label\$"
    main=$(visible_window "^kvir-bench label\$")
    local result
    result=$("$xclient" steps "$main" "$pid" "$items" "$logs/steps-label-$run.tsv") ||
        fail "the label window's keys could not be timed"
    shot "$run" label-last-key
    stop_program
    echo "steps label $result" >>"$out"
}

for run in $(seq 1 "$step_runs"); do
    steps_kvirqel "$run"
    steps_label "$run"
    steps_kvirqel "$run" busy
done
