#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The practitioner's window at one results folder, under the X server of
# run-in-xvfb.sh (kvir_bench_window, PractitionerWindow.cpp). The window, its
# baseline (the same program showing a bare QMainWindow of the window's size)
# and `cat` of every file of the folder run alternately, RUNS times each,
# after one untimed run of the window that finds the folder in the page cache
# and tells the window's size. One line per run goes to OUT:
#   window <the fields kvir_bench_window window prints>
#   bare <µs exec → first paint> <VmHWM KiB then>
#   cat <µs>
#
# usage: window-measures.sh BUILD FOLDER ID RUNS OUT LOGS
set -euo pipefail

build=$1
folder=$2
id=$3
runs=$4
out=$5
logs=$6

tool=$build/bench/kvir_bench_window
mkdir -p "$logs"
: >"$out"
log=$logs/window.log

fail() {
    echo "$*" >&2
    exit 1
}
window() {
    "$tool" window "$folder" "$id" 2>>"$log" ||
        fail "the window at $folder could not be measured: $(tail -n1 "$log") (see $log)"
}
micros() { echo $(($(date +%s%N) / 1000)); }

line=$(window)
read -r _ _ size _ <<<"$line"
for _ in $(seq 1 "$runs"); do
    echo "window $(window)" >>"$out"
    line=$("$tool" bare "$size" 2>>"$log") || fail "the bare window could not be measured (see $log)"
    echo "bare $line" >>"$out"
    start=$(micros)
    find "$folder" -maxdepth 1 -type f -exec cat -- {} + >/dev/null
    echo "cat $(($(micros) - start))" >>"$out"
done
