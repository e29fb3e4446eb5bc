# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the end-to-end scripts that drive a program with xdotool. They
# set `artifacts` (where screenshots go), `work` (their temporary folder),
# `pid` (the program's process) and `timeout_s`, and define
# `visible_window NAME` (how a window of theirs is found) and, if they have
# more to say when a step fails, `on_failure`.

# shot NAME: the screen as ARTIFACTS/NAME.png, for a person to look at.
shot() { import -window root "$artifacts/$1.png" 2>/dev/null || true; }

fail() {
    echo "FAIL: $*" >&2
    if declare -F on_failure >/dev/null; then
        on_failure >&2
    fi
    shot failure
    echo "screenshot: $artifacts/failure.png; program output: $artifacts/program.log" >&2
    exit 1
}

# stop_program: for `trap stop_program EXIT`; ends the program if it still
# runs and removes the temporary folder.
stop_program() {
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}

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

# expect_clean_exit WHAT: waits at most $timeout_s seconds for the program to
# end after WHAT, and fails unless it ended with status 0.
expect_clean_exit() {
    local deadline=$((SECONDS + timeout_s)) status=0
    while kill -0 "$pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "the program did not end after $1"
        sleep 0.05
    done
    wait "$pid" || status=$?
    pid=
    [ "$status" -eq 0 ] || fail "the program ended with status $status"
}
