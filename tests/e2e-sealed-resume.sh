#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A sealed test taken up again: the practitioner's key made with kvir-results
# key new, a test sealed for it (its public key beside the results folder) cut
# off after 30 answers, then `kvirqel --resume ID`: the passphrase typed into
# the program's dialog, a wrong one first, the other 115 items answered, and
# the finished record sealed for the same key and read back whole by
# kvir-results. Under run-in-xvfb.sh.
#
# usage: e2e-sealed-resume.sh PROGRAM KVIR_RESULTS DRIVER ARTIFACT_DIR
set -euo pipefail

program=$1
results_tool=$2
driver=$3
artifacts=$4

if ! command -v xdotool >/dev/null 2>&1; then
    echo "SKIP: xdotool is not installed (Debian package xdotool); this test drives the program with it" >&2
    exit 77
fi

mkdir -p "$artifacts"
rm -f "$artifacts"/*.png
work=$(mktemp -d)
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
export KVIR_PRACTITIONER_DIR="$work/practitioner"
results_dir="$work/share/results"
timeout_s=${KVIR_E2E_TIMEOUT:-60}
passphrase="practitioner passphrase 27"
pid=

# shellcheck source=tests/e2e-steps.sh
. "$(dirname "$0")/e2e-steps.sh"
trap stop_program EXIT
visible_window() { xdotool search --all --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | head -n1; }

printf '%s\n%s\n' "$passphrase" "$passphrase" | "$results_tool" key new >"$artifacts/key.log" 2>&1 ||
    fail "kvir-results key new: $(cat "$artifacts/key.log")"
mkdir -p "$results_dir"
cp "$KVIR_PRACTITIONER_DIR/kvirqel-key.pub" "$work/share/"

# The driver stands in for the participant's program: 30 answers, then a kill.
"$driver" 30 --results "$results_dir" >"$artifacts/driver.log" 2>&1 &
pid=$!
until_ok "30 answers in the journal" grep -q "answered 30" "$artifacts/driver.log"
kill "$pid"
wait "$pid" 2>/dev/null || true
journals=("$results_dir"/*.journal)
[ ${#journals[@]} -eq 1 ] && [ -f "${journals[0]}" ] || fail "expected one journal in $results_dir"
head -c 15 "${journals[0]}" | grep -q "^KVIRQEL-SEALED " || fail "the journal is not sealed"
id=$(basename "${journals[0]}" .journal)
id=${id##*-}

"$program" --resume "$id" --results "$results_dir" >"$artifacts/program.log" 2>&1 &
pid=$!
until_ok "the passphrase dialog" has_window "^KVIR.QEL\$"
dialog=$(visible_window "^KVIR.QEL\$")
shot 1-passphrase
xdotool mousemove --window "$dialog" 40 40
xdotool type --delay 10 "not the passphrase"
xdotool key Return
asked_again() {
    local shown
    shown=$(visible_window "^KVIR.QEL\$")
    [ -n "$shown" ] && [ "$shown" != "$dialog" ]
}
until_ok "the dialog asking again" asked_again
dialog=$(visible_window "^KVIR.QEL\$")
xdotool mousemove --window "$dialog" 40 40
xdotool type --delay 10 "$passphrase"
shot 2-passphrase-again
xdotool key Return
caption="KVIR.QEL - Оценка коллеги - Орлов О. О."
until_ok "the resumed test" has_window "^$caption\$"
main=$(visible_window "^$caption\$")
shot 3-resumed
xdotool mousemove --window "$main" 400 400
keys=()
for item in $(seq 31 145); do
    keys+=("$(((item - 1) % 7 + 1))" Return)
done
xdotool key --delay 2 "${keys[@]}"
# A key the window took before it had the focus is made up for: keys after
# the finish do nothing.
finished() { compgen -G "$results_dir/*.json" || { xdotool key 1 Return; false; }; }
until_ok "the finished record" finished
record=$(compgen -G "$results_dir/*.json")
shot 4-finished
head -c 15 "$record" | grep -q "^KVIRQEL-SEALED " || fail "the finished record is not sealed"
for clear in "Ковалёва" "Орлов" "answers" "totals"; do
    ! grep -qF "$clear" "$record" || fail "the record holds \"$clear\" in clear"
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=

shown=$(printf '%s\n' "$passphrase" | "$results_tool" --dir "$results_dir" show "${id:0:8}" 2>&1) ||
    fail "kvir-results show: $shown"
echo "$shown" | grep -q "^Состояние:    завершена$" || fail "the resumed record is not finished: $shown"
echo "$shown" | grep -q "Ковалёва Н. Н." || fail "the record lost its details: $shown"
echo "sealed resume OK: key made, test sealed and cut off, passphrase (after a wrong one), 115 items, sealed record read back"
