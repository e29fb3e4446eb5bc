#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# usage: check-window-bench.sh GENERATOR KVIR_BENCH_WINDOW
# The window's benchmark tool drives the real window by its objects' names: it
# must still find them, give figures only when it took them all, say why when
# it could not, and leave the folder it reads as it was. Nothing is timed.
set -euo pipefail

generator=$1
tool=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$generator" 20 "$work/records" "$work/info"
id=$(sed -n 's/^id=//p' "$work/info")
[ -n "$id" ] || { echo "FAIL: the generator named no record" >&2; exit 1; }
# Every file's name, size, time and contents.
snapshot() {
    (cd "$work/records" && find . -printf '%p %s %T@\n' | sort && find . -type f -exec sha256sum -- {} + | sort)
}
snapshot >"$work/before"

"$tool" window "$work/records" "$id" >"$work/out" 2>"$work/err" ||
    { cat "$work/err" >&2; echo "FAIL: the window at 20 records was not measured" >&2; exit 1; }
read -r paint paint_kib size listed reading stall peak reload reload_stall reload_peak open rest <"$work/out"
[ -z "${rest:-}" ] && [ -n "${open:-}" ] || { cat "$work/out" >&2; echo "FAIL: not 12 figures" >&2; exit 1; }
for figure in "$paint" "$paint_kib" "$reading" "$stall" "$peak" "$reload" "$reload_stall" "$reload_peak" "$open"; do
    [[ $figure =~ ^[1-9][0-9]*$ ]] || { cat "$work/out" >&2; echo "FAIL: $figure is not a figure" >&2; exit 1; }
done
[ "$listed" = 20 ] || { echo "FAIL: $listed of 20 records listed" >&2; exit 1; }
# Peaks only grow: the reload's is read after the first reading's.
[ "$reload_peak" -ge "$peak" ] && [ "$peak" -ge "$paint_kib" ] ||
    { cat "$work/out" >&2; echo "FAIL: the peaks are out of order" >&2; exit 1; }
snapshot | diff "$work/before" - >&2 || { echo "FAIL: the folder read was changed" >&2; exit 1; }

[[ $size =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || { echo "FAIL: $size is not a window's size" >&2; exit 1; }
line=$("$tool" bare "$size") || { echo "FAIL: the bare window was not measured" >&2; exit 1; }
[[ $line =~ ^[1-9][0-9]*\ [1-9][0-9]*$ ]] || { echo "FAIL: the bare window gave \"$line\"" >&2; exit 1; }

# What could not be measured gives no figures, a reason, and exit code 1:
# the arguments, then what the reason says.
mkdir "$work/empty"
cases=(
    "window|$work/records|0123456789abcdef0123456789abcdef|is not in the window's list"
    "window|$work/missing|$id|the window showed an error"
    "window|$work/empty|$id|listed no record"
    "bare|0x600||not a size"
)
for entry in "${cases[@]}"; do
    IFS='|' read -r mode first second reason <<<"$entry"
    arguments=("$mode" "$first")
    [ -n "$second" ] && arguments+=("$second")
    status=0
    "$tool" "${arguments[@]}" >"$work/out" 2>"$work/err" || status=$?
    if [ "$status" -ne 1 ] || [ -s "$work/out" ] || ! grep -qF -- "$reason" "$work/err"; then
        cat "$work/out" "$work/err" >&2
        echo "FAIL: $mode $first $second: exit $status, not 1 with no figures and \"$reason\"" >&2
        exit 1
    fi
done
echo "window bench OK: 20 records read, reloaded and one opened; the folder unchanged"
