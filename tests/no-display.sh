#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kvirqel started where no display can be had: no DISPLAY at all, or one that
# names a server that is not there. Either way one plain line in Russian and
# English, exit code 2, and no abort (whose core dump and long plugin message
# would greet the person instead).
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
exit $status
