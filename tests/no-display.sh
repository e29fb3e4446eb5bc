#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kvirqel started where no display can be had: no DISPLAY at all, or one that
# names a server that is not there. Either way one plain line in Russian and
# English, exit code 2, and no abort (whose core dump and long plugin message
# would greet the person instead). Help and a mistyped option need no display:
# they are answered as anywhere else.
#
# usage: no-display.sh PROGRAM
set -uo pipefail

program=$1
status=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {
    local what=$1
    shift
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY "$@" "$program" >"$work/out" 2>"$work/err" </dev/null
    local code=$?
    local lines
    lines=$(wc -l <"$work/err")
    if [ "$code" -ne 2 ]; then
        echo "FAIL ($what): exit code $code, not 2" >&2
        status=1
    fi
    if [ "$lines" -ne 1 ] || ! grep -q "нет графического дисплея" "$work/err" \
        || ! grep -q "no graphical display" "$work/err"; then
        echo "FAIL ($what): not the one line in both languages:" >&2
        cat "$work/err" >&2
        status=1
    fi
}

check "no DISPLAY" -u DISPLAY
# A display number no server listens on.
check "a display that is not there" DISPLAY=:64999 XAUTHORITY=/nonexistent

# answers WHAT CODE OUT ERR ARGUMENTS...: with no display, exit code CODE,
# standard output holding OUT and standard error ERR (either may be empty:
# then nothing is printed there).
answers() {
    local what=$1 code=$2 out=$3 err=$4
    shift 4
    env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY -u DISPLAY "$program" "$@" \
        >"$work/out" 2>"$work/err" </dev/null
    local got=$?
    if [ "$got" -ne "$code" ]; then
        echo "FAIL ($what): exit code $got, not $code" >&2
        status=1
    fi
    for stream in out err; do
        local want=${!stream}
        if { [ -z "$want" ] && [ -s "$work/$stream" ]; } ||
            { [ -n "$want" ] && ! grep -qF -- "$want" "$work/$stream"; }; then
            echo "FAIL ($what): standard $stream is not ${want:-empty}:" >&2
            cat "$work/$stream" >&2
            status=1
        fi
    done
}

answers "--help" 0 "Использование: kvirqel [--results ПАПКА] [--store URI] [--resume ID]" "" --help
answers "-h after an option" 0 "--resume ID" "" --results /tmp -h
answers "a folder named --help" 2 "" "нет графического дисплея" --results --help
answers "--results without a folder" 2 "" "kvirqel: --results needs a folder" --results
answers "--resume without an id" 2 "" "kvirqel: --resume needs the id" --resume=
# --dir, as kvir-results and kvir-results-gui name the folder.
answers "--dir without a folder" 2 "" "kvirqel: --dir needs a folder" --dir
answers "--dir=DIR, then the display" 2 "" "нет графического дисплея" --dir=/tmp
answers "-h after --dir" 0 "--dir ПАПКА" "" --dir /tmp -h
answers "a mistyped option" 2 "" "kvirqel: unknown option --result " --result /tmp
answers "a stray word" 2 "" "kvirqel: unexpected argument /tmp " /tmp
answers "--resume given twice" 2 "" "kvirqel: --resume is given twice" --resume abcdef --resume=fedcba
# --store names a server the answers go to as well, never a folder.
answers "--store without a value" 2 "" "kvirqel: --store needs a server's connection string" --store
answers "--store naming a folder" 2 "" "kvirqel: --store needs a server's connection string, not /tmp" --store /tmp
answers "--store URI, then the display" 2 "" "нет графического дисплея" --store postgresql://db/kvir
answers "Qt's own options, then the display" 2 "" "нет графического дисплея" -style fusion --results /tmp
exit $status
