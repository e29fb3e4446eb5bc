#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# pg-cluster.sh [--windows] [-c NAME=VALUE]... -- COMMAND [ARGUMENT...]
# Runs a command against a PostgreSQL cluster of its own: a throwaway one made
# with initdb in a private folder, its Unix socket in a private folder too,
# listening on 127.0.0.1 at a free port with TLS on (a self-signed certificate
# made for the run), stopped and removed when the command ends, however it
# ends. The command learns where it is from the environment:
#
#   KVIR_TEST_PG       the connection string to use: the Unix socket, or with
#                      --windows the TCP one (a Windows program under Wine has
#                      no Unix socket)
#   KVIR_TEST_PG_TCP   host=127.0.0.1 port=PORT user=kvir_test dbname=postgres
#                      passfile=FILE (a password login; the password is made
#                      for the run and kept only in that 0600 file)
#   KVIR_TEST_PG_ROOTCERT  the server's certificate, to verify it by
#                      (sslmode=verify-full sslrootcert=...)
#   KVIR_TEST_PG_CTL   a command taking stop, start or restart, which stops and
#                      starts the same server on the same port
#   KVIR_TEST_PG_CTL_DONE  the file where that command leaves its exit status
#                      when it is done (removed as it starts)
#
# With --windows the paths in the connection strings and the certificate's
# are ones a Windows program under Wine can open (drive Z:); the stop and
# start command stays a Linux one. Each -c is a server setting for this cluster
# (postgresql.conf syntax). The exit code is the command's.
#
# The server refuses to run as root: as root (CI) it runs as the `postgres`
# system user that Debian's postgresql package makes. Where no PostgreSQL
# server is installed the command is skipped (exit 77) with the reason, except
# under CI=true, where that is a failure.
set -euo pipefail

usage() {
    sed -n '3p' "$0" | sed 's/^# //' >&2
    exit 2
}

windows=false
settings=()
while [ $# -gt 0 ]; do
    case "$1" in
    --windows) windows=true ;;
    -c)
        [ $# -ge 2 ] || usage
        settings+=("$2")
        shift
        ;;
    --)
        shift
        break
        ;;
    *) usage ;;
    esac
    shift
done
[ $# -gt 0 ] || usage

unavailable() {
    if [ "${CI:-}" = true ]; then
        echo "FAIL: $* (CI must run the PostgreSQL tests)" >&2
        exit 1
    fi
    echo "SKIP: $*" >&2
    exit 77
}

# The newest server installed, unless PG_BINDIR names one.
bindir=${PG_BINDIR:-}
if [ -z "$bindir" ]; then
    for dir in /usr/lib/postgresql/*/bin; do
        [ -x "$dir/initdb" ] && bindir=$dir
    done
fi
{ [ -n "$bindir" ] && [ -x "$bindir/initdb" ] && [ -x "$bindir/pg_ctl" ]; } ||
    unavailable "no PostgreSQL server is installed (Debian package postgresql-15)"
command -v openssl >/dev/null 2>&1 ||
    unavailable "openssl is not installed (Debian package openssl); the test cluster's certificate needs it"

# as_server CMD...: runs a command as the user the server runs as.
if [ "$(id -u)" -eq 0 ]; then
    server_user=postgres
    id "$server_user" >/dev/null 2>&1 ||
        unavailable "there is no '$server_user' user to run the server as (Debian package postgresql-15 makes it)"
    as_server() { runuser -u "$server_user" -- "$@"; }
else
    server_user=$(id -un)
    as_server() { "$@"; }
fi

# A short path: the socket's name must fit in 107 bytes.
base=$(mktemp -d /tmp/kvir-pg.XXXXXX)
data=$base/data
sock=$base/sock
log=$base/server.log
mkdir "$sock"
port=

stop_cluster() {
    if [ -f "$data/postmaster.pid" ]; then
        as_server "$bindir/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
    fi
    rm -rf "$base"
}
# A command that crashes or is stopped leaves this script to stop the server.
trap 'status=$?; trap - EXIT; stop_cluster; exit $status' EXIT
trap 'exit 143' TERM
trap 'exit 130' INT
trap 'exit 129' HUP

# If this script is killed outright (a test's time-out), nothing above runs:
# a watchdog that is no child of it (so it is not killed along with it) stops
# the server once the pipe this script holds open is closed.
mkfifo "$base/alive"
(
    trap '' INT TERM HUP
    (
        read -r _ <"$base/alive" || true
        stop_cluster
    ) </dev/null >/dev/null 2>&1 &
)
exec 8>"$base/alive"

fail() {
    echo "pg-cluster: $*" >&2
    [ ! -s "$log" ] || { echo "--- server log:" >&2; tail -n 30 "$log" >&2; }
    exit 1
}

# The password of the TCP login, made for this run; never on a command line.
password=$(od -An -N24 -tx1 /dev/urandom | tr -d ' \n')
printf '%s\n' "$password" >"$base/password"
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
    -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$base/server.key" -out "$base/server.crt" >"$base/openssl.log" 2>&1 ||
    fail "could not make the certificate: $(cat "$base/openssl.log")"
chmod 0600 "$base/server.key" "$base/password"
chown -R "$server_user" "$base"

as_server "$bindir/initdb" -D "$data" -U kvir_test --encoding=UTF8 --locale=C \
    --auth-local=trust --auth-host=scram-sha-256 --pwfile="$base/password" \
    --no-sync >"$base/initdb.log" 2>&1 || fail "initdb failed: $(cat "$base/initdb.log")"
rm -f "$base/password"

{
    echo "listen_addresses = '127.0.0.1'"
    echo "unix_socket_directories = '$sock'"
    echo "unix_socket_permissions = 0700"
    echo "ssl = on"
    echo "ssl_cert_file = '$base/server.crt'"
    echo "ssl_key_file = '$base/server.key'"
    # A cluster that lives for one test: nothing is worth an fsync.
    echo "fsync = off"
    echo "full_page_writes = off"
    for setting in "${settings[@]}"; do
        echo "$setting"
    done
} | as_server tee -a "$data/postgresql.conf" >/dev/null
# Only this run's roles (those the test makes), over the socket or with their
# password over TCP.
printf '%s\n' "local all all trust" "host all all 127.0.0.1/32 scram-sha-256" |
    as_server tee "$data/pg_hba.conf" >/dev/null

# A free port is one the server could bind: another may take it between any
# look and the start, so a port in use is tried again with another.
for _ in $(seq 1 20); do
    port=$((20000 + RANDOM % 40000))
    rm -f "$log"
    # The server must not hold the watchdog's pipe open.
    if as_server "$bindir/pg_ctl" -D "$data" -l "$log" -o "-p $port" -w -t 60 start >/dev/null 2>&1 8>&-; then
        break
    fi
    grep -q "could not bind" "$log" || fail "the server did not start"
    port=
done
[ -n "$port" ] || fail "found no free port for the server"

# Paths as the program that is run will open them.
shown_path() {
    if $windows; then
        printf 'Z:%s' "$1"
    else
        printf '%s' "$1"
    fi
}
printf '127.0.0.1:%s:*:kvir_test:%s\n' "$port" "$password" >"$base/pgpass"
chmod 0600 "$base/pgpass"
unset password

{
    echo '#!/bin/sh'
    echo "# Stops and starts the test cluster in $base; its exit status goes to"
    echo "# ctl.done there once it is done (a Windows program under Wine cannot wait"
    echo "# for a Linux one it starts)."
    printf 'rm -f "%s/ctl.done"\n' "$base"
    # shellcheck disable=SC2016 # for the script written, not this one
    echo 'case "$1" in stop) set -- -m fast stop ;; start | restart) set -- "$1" ;; *) exit 2 ;; esac'
    if [ "$(id -u)" -eq 0 ]; then
        printf 'runuser -u %s -- ' "$server_user"
    fi
    printf '"%s" -D "%s" -l "%s" -o "-p %s" -w -t 60 "$@" >/dev/null 2>&1 8>&-\n' \
        "$bindir/pg_ctl" "$data" "$log" "$port"
    # shellcheck disable=SC2016 # for the script written, not this one
    printf 'status=$?\necho $status >"%s/ctl.done.new" && mv "%s/ctl.done.new" "%s/ctl.done"\nexit $status\n' \
        "$base" "$base" "$base"
} >"$base/ctl"
chmod 0755 "$base/ctl"

tcp="host=127.0.0.1 port=$port user=kvir_test dbname=postgres passfile=$(shown_path "$base/pgpass")"
export KVIR_TEST_PG_TCP=$tcp
if $windows; then
    export KVIR_TEST_PG=$tcp
else
    export KVIR_TEST_PG="host=$sock port=$port user=kvir_test dbname=postgres"
fi
KVIR_TEST_PG_ROOTCERT=$(shown_path "$base/server.crt")
export KVIR_TEST_PG_ROOTCERT
export KVIR_TEST_PG_CTL=$base/ctl
KVIR_TEST_PG_CTL_DONE=$(shown_path "$base/ctl.done")
export KVIR_TEST_PG_CTL_DONE


status=0
"$@" 8>&- || status=$?
exit "$status"
