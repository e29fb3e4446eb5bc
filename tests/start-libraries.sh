#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kvirqel's window comes up without libpq: the library (with the TLS,
# Kerberos and LDAP it brings) is loaded only once a server is named, here
# with --store, and then it is. Loading it at every start was a sixth of the
# window's start-up and 5 MiB of its memory.
#
# usage: start-libraries.sh PROGRAM   (under run-in-xvfb.sh)
set -euo pipefail

program=$1
main_title="KVIR - Опросник Тиворан"
timeout_s=30
pid=
work=$(mktemp -d)
artifacts=$work
trap stop_program EXIT
# shellcheck source=e2e-steps.sh
source "$(dirname "$0")/e2e-steps.sh"
visible_window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }

# The user's own settings (a server named there) must not count.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$HOME"

# libpq_mapped ARGUMENTS...: starts the program, waits for its window and
# says whether libpq is among what the process has mapped.
libpq_mapped() {
    "$program" "$@" >"$work/program.log" 2>&1 &
    pid=$!
    until_ok "the main window" has_window "^$main_title\$"
    local mapped=no
    grep -q '/libpq[.-]' "/proc/$pid/maps" && mapped=yes
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    pid=
    echo "$mapped"
}

status=0
without=$(libpq_mapped)
[ "$without" = no ] || { echo "FAIL: libpq is loaded at start with no server named" >&2; status=1; }
# A server no one listens on: the window comes up all the same, and the
# answers' uploader has had libpq loaded to try it.
with=$(libpq_mapped --store "host=$work/no-server dbname=kvir connect_timeout=1")
[ "$with" = yes ] || { echo "FAIL: libpq is not loaded with --store" >&2; status=1; }
[ $status -ne 0 ] || echo "libpq: not loaded without a server, loaded with --store"
exit $status
