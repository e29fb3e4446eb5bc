#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command against an X server of its own: a fresh Xvfb on a display
# number it picks itself, kept from resetting between clients (-noreset), so
# that keyboard maps and the pointer stay as the test leaves them. Exits 77
# (CTest's "skipped") when Xvfb is not installed.
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed (Debian package xvfb); this test needs an X server" >&2
    exit 77
fi

workdir=$(mktemp -d)
xvfb_pid=
cleanup() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$workdir"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$workdir/display" \
    2>"$workdir/xvfb.log" &
xvfb_pid=$!

# Xvfb writes its display number once it accepts connections.
for _ in $(seq 1 200); do
    [ -s "$workdir/display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || { cat "$workdir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.05
done
[ -s "$workdir/display" ] || { echo "Xvfb gave no display number" >&2; exit 1; }

export DISPLAY=":$(head -n1 "$workdir/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
"$@"
