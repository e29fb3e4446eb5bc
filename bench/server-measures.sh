#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The benchmark's figures for a results store on a server, taken under
# tests/pg-cluster.sh (a server of its own, on this machine, syncing to its
# disk as a real one does). One line per figure goes to OUT:
#   load <participants> <items> <pace ms> then kvir_bench_server_load's two lines
#   command list|export <records> <µs store> <KiB store> <µs folder> <KiB folder>
#
# usage: server-measures.sh BUILD OUT LOGS PARTICIPANTS ITEMS PACE_MS ROUNDS RUNS [FOLDER]
# FOLDER, when given, is a generated results folder: it is imported into the
# server, and `list` and `export --csv` of the server are timed against the
# same of the folder, RUNS times each, alternately.
set -euo pipefail

build=$1
out=$2
logs=$3
participants=$4
items=$5
pace=$6
rounds=$7
runs=$8
folder=${9:-}

: "${KVIR_TEST_PG:?run under tests/pg-cluster.sh}"
results=$build/app/kvir-results
mkdir -p "$logs"

"$build/bench/kvir_bench_server_load" "$KVIR_TEST_PG" "$participants" "$items" "$pace" \
    "$rounds" >"$logs/load.txt" 2>"$logs/load.log"
sed "s/^/load $participants $items $pace /" "$logs/load.txt" >>"$out"

[ -n "$folder" ] || exit 0
records=$(find "$folder" -maxdepth 1 -type f -name '*.json' | wc -l)
store="$KVIR_TEST_PG dbname=kvir_records"
printf 'CREATE DATABASE kvir_records\n' | psql -X -q "$KVIR_TEST_PG" >>"$logs/import.log" 2>&1 ||
    { echo "could not make the database" >&2; exit 1; }
"$results" store init "$store" >>"$logs/import.log" 2>&1 ||
    { echo "store init failed (see $logs/import.log)" >&2; exit 1; }
"$results" --store "$store" import "$folder" >>"$logs/import.log" 2>&1 ||
    { echo "import into the server failed (see $logs/import.log)" >&2; exit 1; }
psql -X -q "$store" -c 'VACUUM ANALYZE' >>"$logs/import.log" 2>&1 || true

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runner=$build/bench/kvir_bench_run
for command in list export; do
    if [ "$command" = list ]; then
        set -- list
    else
        set -- export --csv "$work/export.csv"
    fi
    line=$("$runner" "$runs" "$results" --store "$store" "$@" --vs "$results" --dir "$folder" "$@" \
        2>>"$logs/commands.log") || { echo "timing $command failed (see $logs/commands.log)" >&2; exit 1; }
    echo "command $command $records $line" >>"$out"
done
