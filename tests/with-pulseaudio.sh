#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command beside a PulseAudio server of its own, as a desktop has one:
# a null sink to play to (no sound device is needed, so it runs as root in CI
# too), its socket in a private runtime folder that the command is given as
# XDG_RUNTIME_DIR, and the server's home private as well. The server is ended
# when the command has; the command's exit code is this script's. Exits 77
# (CTest's "skipped") when pulseaudio is not installed.
#
# usage: with-pulseaudio.sh COMMAND [ARGUMENT...]
set -uo pipefail

if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "SKIP: pulseaudio is not installed (Debian package pulseaudio); this test plays to a server of its own" >&2
    exit 77
fi

work=$(mktemp -d)
server=
cleanup() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime"
# The server's own settings and cookie stay in its private home.
HOME="$work/home" pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    --load=module-native-protocol-unix --load="module-null-sink sink_name=null" \
    >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 1 200); do
    [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break
    kill -0 "$server" 2>/dev/null || { cat "$work/server.log" >&2; echo "pulseaudio did not start" >&2; exit 1; }
    sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/pulse/native" ] || { cat "$work/server.log" >&2; echo "pulseaudio made no socket" >&2; exit 1; }
export PULSE_SERVER="unix:$XDG_RUNTIME_DIR/pulse/native"
# The client's cookie beside the server's.
export PULSE_COOKIE="$work/home/.config/pulse/cookie"

"$@"
