# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the end-to-end scripts that drive a program with xdotool. They
# define `fail`, `pid` (the program's process), `timeout_s` and
# `visible_window NAME` (how a window of theirs is found) before using these.

# until_ok DESCRIPTION COMMAND...: runs COMMAND until it succeeds, at most
# $timeout_s seconds, so that nothing waits longer than it has to.
until_ok() {
    local what=$1
    shift
    local deadline=$((SECONDS + timeout_s))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for $what"
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
        sleep 0.05
    done
}

has_window() { [ -n "$(visible_window "$1")" ]; }
no_window() { [ -z "$(visible_window "$1")" ]; }
