#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# usage: check-generated-folder.sh GENERATOR KVIR_RESULTS
# The benchmark's folders must be ones kvir-results reads as the program's
# own: 20 generated records (the eighth an unfinished journal) are all listed,
# with no damaged file, and the record the generator names can be shown.
set -euo pipefail

generator=$1
results=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$generator" 20 "$work/records" "$work/info"
id=$(sed -n 's/^id=//p' "$work/info")
[ -n "$id" ] || { echo "FAIL: the generator named no record" >&2; exit 1; }

"$results" --dir "$work/records" list >"$work/list" 2>"$work/errors" ||
    { cat "$work/errors" >&2; echo "FAIL: kvir-results list did not read the folder" >&2; exit 1; }
# A row ends in its id; the hint on how to resume names an id as well.
rows=$(grep -v -e '--resume' "$work/list" | grep -c '[0-9a-f]\{32\}$' || true)
incomplete=$(grep -c 'не завершена ([0-9]*.\{1,2\}из.\{1,2\}145)' "$work/list" || true)
[ "$rows" -eq 20 ] || { cat "$work/list" >&2; echo "FAIL: $rows of 20 records listed" >&2; exit 1; }
[ "$incomplete" -eq 1 ] || { cat "$work/list" >&2; echo "FAIL: $incomplete unfinished, not 1" >&2; exit 1; }

"$results" --dir "$work/records" show "$id" >"$work/show"
grep -q "^Состояние: *завершена$" "$work/show" || { cat "$work/show" >&2; echo "FAIL: $id is not shown complete" >&2; exit 1; }
echo "generated folder OK: 20 records listed, one unfinished, $id shown"
