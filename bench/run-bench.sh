#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The project's benchmark, as `make bench` runs it on the release build. Every
# figure is a ratio to a baseline built and run alternately with it in the
# same run:
#   - start-up and keys under an Xvfb of its own (x-measures.sh), against a
#     window of the same widgets with no logic and a window that repaints one
#     small label per key;
#   - the steps offscreen (Qt Test benchmarks, bench_steps.cpp);
#   - kvir-results on generated folders of 1,000, 10,000 and 100,000 records,
#     against reading the one file a command needs or `cat` of every file;
#     import against `cp` of every file, and its peak memory against export's;
#   - the practitioner's window at 10,000 and 100,000 of those records, under
#     an Xvfb of its own (window-measures.sh): its first paint against a bare
#     window of its size, the longest stall of its event loop while it reads
#     and reloads, its peak memory, and a record opened, against the goals;
#   - the answers a kill loses while the participant answers an item every
#     20 ms on a disk whose every sync takes 0, 100 or 300 ms longer (the
#     tests' results driver, killing itself at a random moment);
#   - a results store on a server of its own (server-measures.sh): 200
#     participants answering at once through the uploader, each key to its
#     commit, against bare INSERTs of the same lines; `list` and `export
#     --csv` of 100,000 records from the server against the same folder.
# Prints one table and writes it to build/bench/results.md. It never fails on
# a time: it exits non-zero only when a figure could not be taken, and says
# which and why.
#
# usage: run-bench.sh BUILD [--quick]
#   --quick: a few runs of each, no 100,000 folder, the window at 1,000
#     records only; for a smoke run.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
quick=0
[ "${2:-}" = --quick ] && quick=1

out_dir=$root/build/bench
logs=$out_dir/logs
rm -rf "$logs"
mkdir -p "$logs"
work=$(mktemp -d)
# The commit the tools were built from, before anything can move on.
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || echo unknown)
trap 'rm -rf "$work"' EXIT

if [ $quick -eq 1 ]; then
    startup_runs=3 step_runs=1 offscreen_runs=3 cli_runs=2 big_cli_runs=1 kills=3
    sizes=(1000 10000)
    window_sizes=(1000)
    load_items=20 load_rounds=1 server_size=10000
else
    startup_runs=15 step_runs=5 offscreen_runs=9 cli_runs=5 big_cli_runs=3 kills=20
    sizes=(1000 10000 100000)
    window_sizes=(10000 100000)
    load_items=145 load_rounds=2 server_size=100000
fi
# 200 participants, each answering an item every 300 ms: a digit, and Enter
# 150 ms after it.
load_participants=200 load_pace=300
# A folder of 100,000 records is about 800 MB; it is made only with room to spare.
big_size=100000
big_free_kib=$((3 * 1024 * 1024))

# Qt warns without a private runtime folder; the tests keep theirs the same way.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# The page commands log what they hand out in the practitioner's folder: the
# benchmark's own, never the user's.
export KVIR_PRACTITIONER_DIR=$work/practitioner

rows=() # measure|now|baseline|ratio
unmeasured=()
notes=()

# Numbers in, one a line; the median out (the lower middle of an even count
# plus the upper, halved).
median() {
    sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1;
        if (NR % 2) print v[(NR + 1) / 2]; else printf "%d\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ms() { awk -v us="$1" 'BEGIN { if (us >= 1e6) printf "%.2f s", us / 1e6;
    else if (us >= 1e4) printf "%.1f ms", us / 1e3; else printf "%.2f ms", us / 1e3 }'; }
mib() { awk -v kib="$1" 'BEGIN { printf "%.1f MiB", kib / 1024 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "-"; else if (a / b >= 10) printf "%.0f", a / b;
    else printf "%.2f", a / b }'; }
row() { rows+=("$1|$2|$3|$4"); }
not_measured() {
    unmeasured+=("$1")
    echo "not measured: $1" >&2
}
say() { echo "== $*" >&2; }

# --- start-up and keys on X ---
xfile=$work/x.txt
if ! command -v Xvfb >/dev/null 2>&1; then
    not_measured "start-up and keys on X: Xvfb is not installed (Debian package xvfb)"
elif [ ! -x "$build/bench/kvir_bench_x" ]; then
    not_measured "start-up and keys on X: kvir_bench_x was not built (libxtst-dev, libxdamage-dev)"
else
    say "start-up ($startup_runs runs each) and a whole run of keys ($step_runs each) under Xvfb"
    if ! "$root/tests/run-in-xvfb.sh" "$root/bench/x-measures.sh" "$build" "$startup_runs" \
        "$step_runs" "$xfile" "$logs/x" 2>"$logs/x.log"; then
        not_measured "start-up and keys on X: $(tail -n1 "$logs/x.log") (see $logs/x.log)"
    fi
fi
# Whatever runs finished count, even when a later one failed.
pick() { awk -v a="$1" -v b="$2" -v f="$3" '$1 == a && $2 == b { print $f }' "$xfile" 2>/dev/null | median; }
if start_now=$(pick startup kvirqel 3) && start_base=$(pick startup widgets 3); then
    rss_now=$(pick startup kvirqel 4)
    rss_base=$(pick startup widgets 4)
    settled_now=$(pick startup kvirqel 5)
    settled_base=$(pick startup widgets 5)
    row "exec → first mapped window" "$(ms "$start_now")" \
        "a window of the same widgets, no logic: $(ms "$start_base")" "$(ratio "$start_now" "$start_base")"
    row "peak RSS at the first window" "$(mib "$rss_now")" "$(mib "$rss_base")" \
        "$(ratio "$rss_now" "$rss_base")"
    row "peak RSS 300 ms after the first window" "$(mib "$settled_now")" "$(mib "$settled_base")" \
        "$(ratio "$settled_now" "$settled_base")"
    # What any window and drawing any text cost, for reading the rows above.
    if bare=$(pick startup bare 3) && start_text=$(pick startup text 3); then
        rss_bare=$(pick startup bare 4)
        rss_text=$(pick startup text 4)
        row "(for comparison) a bare window, and one with a line of text" \
            "$(ms "$bare"), $(mib "$rss_bare"); $(ms "$start_text"), $(mib "$rss_text")" \
            "the same-widgets window: $(ms "$start_base"), $(mib "$rss_base")" \
            "$(ratio "$bare" "$start_base"), $(ratio "$start_text" "$start_base")"
    fi
fi
# The worst key of the run whose worst key is the median of the runs.
worst() {
    awk -v b="$1" '$1 == "steps" && $2 == b { what = ""; for (i = 7; i <= NF; ++i) what = what " " $i;
        print $6 "\t" substr(what, 2) }' "$xfile" 2>/dev/null |
        sort -n | awk -F'\t' '{ v[NR] = $0 } END { if (NR) print v[int((NR + 1) / 2)] }'
}
if cpu_now=$(pick steps kvirqel 3) && cpu_base=$(pick steps label 3); then
    row "CPU per step (digit + Enter) on X" "$(ms "$cpu_now")" \
        "a window repainting one small label per key: $(ms "$cpu_base")" "$(ratio "$cpu_now" "$cpu_base")"
    for key in digit:4 Enter:5; do
        now=$(pick steps kvirqel "${key#*:}")
        base=$(pick steps label "${key#*:}")
        row "key → repaint, ${key%:*}" "$(ms "$now")" "$(ms "$base")" "$(ratio "$now" "$base")"
    done
    IFS=$'\t' read -r worst_now worst_now_key < <(worst kvirqel)
    IFS=$'\t' read -r worst_base worst_base_key < <(worst label)
    row "worst key in a whole run of 145 items" "$(ms "$worst_now") ($worst_now_key)" \
        "$(ms "$worst_base") ($worst_base_key)" "$(ratio "$worst_now" "$worst_base")"
    if IFS=$'\t' read -r worst_busy worst_busy_key < <(worst busy) && [ -n "$worst_busy" ]; then
        row "worst key in a whole run, another process writing and syncing on the same disk" \
            "$(ms "$worst_busy") ($worst_busy_key)" "the frame of a 60 Hz screen: 16.7 ms" \
            "$(ratio "$worst_busy" 16700)"
    fi
fi

# --- the steps offscreen, Qt Test benchmarks ---
say "a whole run of keys offscreen (QBENCHMARK), $offscreen_runs runs each"
steps_now=()
steps_base=()
for _ in $(seq 1 "$offscreen_runs"); do
    for function in kvirqel label; do
        if ! line=$(QT_QPA_PLATFORM=offscreen "$build/bench/kvir_bench_steps" -csv "$function" \
            2>>"$logs/offscreen.log" | grep "^\"$function\""); then
            not_measured "the steps offscreen ($function): see $logs/offscreen.log"
            break 2
        fi
        # "function","tag","WalltimeMilliseconds",value,total,iterations; in µs per step.
        value=$(echo "$line" | awk -F, '{ printf "%d\n", $4 * 1000 / 145 }')
        [ "$function" = kvirqel ] && steps_now+=("$value") || steps_base+=("$value")
    done
done
if [ ${#steps_now[@]} -gt 0 ] && [ ${#steps_base[@]} -gt 0 ]; then
    now=$(printf '%s\n' "${steps_now[@]}" | median)
    base=$(printf '%s\n' "${steps_base[@]}" | median)
    row "wall time per step offscreen (QBENCHMARK)" "$(ms "$now")" \
        "the label window: $(ms "$base")" "$(ratio "$now" "$base")"
fi

# --- kvir-results at scale ---
generator=$build/bench/kvir_bench_records
runner=$build/bench/kvir_bench_run
results=$build/app/kvir-results
key=$("$generator" --key)
# Folders of an older record format or generator are of no more use.
for old in "$out_dir"/records-*; do
    case "$old" in "$out_dir/records-$key-"*) ;; *) rm -rf "$old" ;; esac
done

# timed SIZE MEASURE BASELINE_TEXT COMMAND... --vs BASELINE...
# Leaves the command's peak memory in last_kib (empty when not measured).
timed() {
    local size=$1 measure=$2 baseline=$3
    shift 3
    local runs=$cli_runs
    [ "$size" -ge "$big_size" ] && runs=$big_cli_runs
    local line
    last_kib=
    if ! line=$("$runner" "$runs" "$@" 2>>"$logs/results.log"); then
        not_measured "$measure: $(tail -n1 "$logs/results.log") (see $logs/results.log)"
        return
    fi
    read -r now now_kib base base_kib <<<"$line"
    last_kib=$now_kib
    row "$measure" "$(ms "$now"), $(mib "$now_kib")" "$baseline: $(ms "$base")" \
        "$(ratio "$now" "$base")"
}

# window_field FILE WHAT N: the median of field N of the WHAT lines.
window_field() { awk -v what="$2" -v f="$3" '$1 == what { print $f }' "$1" | median; }
# window_figures SIZE SHOWN_SIZE FOLDER ID: the practitioner's window's rows.
# Its goals stand in for the baselines where nothing runs beside it that
# would be fairer: no frame of the event loop over 50 ms, 150 MiB, a record
# opened in 50 ms.
window_figures() {
    local size=$1 shown_size=$2 folder=$3 id=$4
    local runs=$cli_runs
    [ "$size" -ge "$big_size" ] && runs=$big_cli_runs
    local figures=$work/window-$size.txt
    if ! command -v Xvfb >/dev/null 2>&1; then
        not_measured "the practitioner's window: Xvfb is not installed (Debian package xvfb)"
        return
    fi
    say "the practitioner's window on $shown_size records, $runs runs"
    if ! "$root/tests/run-in-xvfb.sh" "$root/bench/window-measures.sh" "$build" "$folder" "$id" \
        "$runs" "$figures" "$logs/window-$size" 2>>"$logs/window-$size.log"; then
        not_measured "the practitioner's window, $shown_size records: $(tail -n1 "$logs/window-$size.log") (see $logs/window-$size.log)"
        return
    fi
    local paint paint_kib bare bare_kib reading stall peak reload reload_stall reload_peak open all
    local entry name line_kind field fields=(paint:window:2 paint_kib:window:3 reading:window:6 stall:window:7
        peak:window:8 reload:window:9 reload_stall:window:10 reload_peak:window:11 open:window:12
        bare:bare:2 bare_kib:bare:3 all:cat:2)
    # name:line:field, the line's kind as window-measures.sh writes it.
    for entry in "${fields[@]}"; do
        IFS=: read -r name line_kind field <<<"$entry"
        printf -v "$name" '%s' "$(window_field "$figures" "$line_kind" "$field")"
    done
    local what="practitioner window, $shown_size records:"
    row "$what exec → first paint (the goal: 0.2 s)" "$(ms "$paint"), $(mib "$paint_kib")" \
        "the same program showing a bare QMainWindow of its size: $(ms "$bare"), $(mib "$bare_kib")" \
        "$(ratio "$paint" "$bare")"
    row "$what longest stall of the event loop (gap between the ticks of a 5 ms timer), reading and 1 s after" \
        "$(ms "$stall")" "the goal: 50 ms" "$(ratio "$stall" 50000)"
    row "$what its folders given → what was read shown" "$(ms "$reading")" \
        "\`cat\` of every file: $(ms "$all")" "$(ratio "$reading" "$all")"
    row "$what peak memory 1 s after the reading ended" "$(mib "$peak")" "the goal: 150 MiB" \
        "$(ratio "$peak" $((150 * 1024)))"
    row "$what longest stall of the event loop, its reload action to 1 s after the reading" \
        "$(ms "$reload_stall") (the reading $(ms "$reload"))" "the goal: 50 ms" \
        "$(ratio "$reload_stall" 50000)"
    row "$what peak memory 1 s after a reload" "$(mib "$reload_peak")" "the goal: 150 MiB" \
        "$(ratio "$reload_peak" $((150 * 1024)))"
    row "$what a record opened: Enter on its row → its page drawn" "$(ms "$open")" \
        "the goal: 50 ms" "$(ratio "$open" 50000)"
}

for size in "${sizes[@]}"; do
    shown_size=$(echo "$size" | sed -e :a -e 's/\B[0-9]\{3\}\>/,&/' -e ta)
    folder=$out_dir/records-$key-$size
    info=$folder.info
    if [ ! -s "$info" ]; then
        rm -rf "$folder" "$info"
        if [ "$size" -ge "$big_size" ]; then
            free_kib=$(df -Pk "$out_dir" | awk 'NR == 2 { print $4 }')
            if [ "${free_kib:-0}" -lt "$big_free_kib" ]; then
                notes+=("$shown_size records skipped: $((free_kib / 1024)) MiB free under build/, the folder needs about 800 MB and 3 GB are asked for")
                echo "${notes[-1]}" >&2
                continue
            fi
        fi
        say "generating $shown_size records into $folder"
        if ! "$generator" "$size" "$folder" "$info" 2>>"$logs/results.log"; then
            not_measured "kvir-results at $shown_size records: the folder could not be generated"
            rm -rf "$folder" "$info"
            continue
        fi
    fi
    id=$(sed -n 's/^id=//p' "$info")
    file=$(sed -n 's/^file=//p' "$info")
    subject=$(sed -n 's/^subject=//p' "$info")
    one=(cat -- "$folder/$file")
    all=(find "$folder" -maxdepth 1 -type f -exec cat -- {} +)
    say "kvir-results on $shown_size records"
    timed "$size" "\`kvir-results show ID\`, $shown_size records" "reading that one file" \
        "$results" --dir "$folder" show "$id" --vs "${one[@]}"
    timed "$size" "\`report ID --pdf\`, $shown_size records" "reading that one file" \
        "$results" --dir "$folder" report "$id" --pdf "$work/report.pdf" --vs "${one[@]}"
    timed "$size" "\`list\`, $shown_size records" "\`cat\` of every file" \
        "$results" --dir "$folder" list --vs "${all[@]}"
    # The page commands log what they hand out: each run starts with a log of
    # its own, so that no run reads what the earlier ones wrote.
    fresh=(sh -c 'rm -rf "$1" && KVIR_PRACTITIONER_DIR=$1 && export KVIR_PRACTITIONER_DIR && shift && exec "$@"' sh "$work/practitioner")
    timed "$size" "\`compare SUBJECT\`, $shown_size records" "\`cat\` of every file" \
        "${fresh[@]}" "$results" --dir "$folder" compare "$subject" --vs "${all[@]}"
    timed "$size" "\`export --csv\`, $shown_size records" "\`cat\` of every file" \
        "$results" --dir "$folder" export --csv "$work/export.csv" --vs "${all[@]}"
    export_kib=$last_kib
    timed "$size" "\`export --xlsx\`, $shown_size records" "\`cat\` of every file" \
        "$results" --dir "$folder" export --xlsx "$work/export.xlsx" --vs "${all[@]}"
    timed "$size" "\`team --all --csv\`, $shown_size records" "\`cat\` of every file" \
        "${fresh[@]}" "$results" --dir "$folder" team --all --csv "$work/team.csv" --vs "${all[@]}"
    timed "$size" "\`compare SUBJECT --norms\`, $shown_size records" "\`cat\` of every file" \
        "${fresh[@]}" "$results" --dir "$folder" compare "$subject" --norms --vs "${all[@]}"
    timed "$size" "\`report ID --norms --pdf\`, $shown_size records" "\`cat\` of every file" \
        "${fresh[@]}" "$results" --dir "$folder" report "$id" --norms --pdf "$work/report.pdf" \
        --vs "${all[@]}"
    # Each run into an empty folder, so that every record is copied.
    timed "$size" "\`import\`, $shown_size records" "\`cp\` of every file" \
        sh -c 'rm -rf "$1" && exec "$2" --dir "$1" import "$3"' sh "$work/imported" "$results" \
        "$folder" --vs sh -c \
        'rm -rf "$1" && mkdir "$1" && find "$2" -maxdepth 1 -type f -exec cp -t "$1" -- {} +' \
        sh "$work/copied" "$folder"
    if [ -n "$export_kib" ] && [ -n "$last_kib" ]; then
        row "peak memory of \`import\` against \`export --csv\`, $shown_size records" \
            "$(mib "$last_kib")" "\`export --csv\`: $(mib "$export_kib")" \
            "$(ratio "$last_kib" "$export_kib")"
    fi
    rm -rf "$work/imported" "$work/copied"
    if [[ " ${window_sizes[*]} " == *" $size "* ]]; then
        window_figures "$size" "$shown_size" "$folder" "$id"
    fi
done

# --- what a kill loses on a slow disk ---
# An answer every 20 ms (far quicker than anyone reads an item), killed at a
# random moment of the first 145 items' 2.9 s; "shown" is when the answer was
# on screen, "kept" what the journal held after the kill. A lost answer
# counts as late when it was shown more than one sync (the added delay and a
# 50 ms allowance for the disk's own sync and the scheduler) before the kill.
driver=$build/tests/resultsdriver
pace=20
if [ ! -x "$driver" ]; then
    not_measured "answers lost per kill: the results driver was not built"
else
    for delay in 0 100 300; do
        say "answers lost per kill, fsync +$delay ms, $kills kills"
        one_sync=$((delay + 50))
        stats=$work/kills-$delay.txt
        : >"$stats"
        for run in $(seq 1 "$kills"); do
            folder=$work/kill-$delay-$run
            kill_at=$((400 + RANDOM % 2400))
            if ! "$driver" 145 --results "$folder" --pace "$pace" --sync-delay "$delay" \
                --kill-after "$kill_at" >"$work/driver.out" 2>>"$logs/kills.log" \
                && ! grep -q '^killed ' "$work/driver.out"; then
                not_measured "answers lost per kill, fsync +$delay ms: the driver failed (see $logs/kills.log)"
                continue 2
            fi
            # The count and its word are kept together by a no-break space.
            kept=$("$results" --dir "$folder" list 2>>"$logs/kills.log" |
                sed -n 's/.*не завершена (\([0-9]*\)\(\xc2\xa0\| \)из.*/\1/p')
            [ -n "$kept" ] || kept=0
            # shown, lost, the oldest lost answer's age at the kill, and how
            # many lost were shown more than one sync before it.
            awk -v kept="$kept" -v sync="$one_sync" '
                $1 == "shown" { shown = $2; at[$2] = $3 }
                $1 == "killed" { killed = $2 }
                END { lost = shown - kept; oldest = 0; late = 0
                    for (i = kept + 1; i <= shown; ++i) {
                        age = killed - at[i]; if (age > oldest) oldest = age; if (age > sync) ++late }
                    print shown, lost, oldest, late }' "$work/driver.out" >>"$stats"
            rm -rf "$folder"
        done
        read -r runs mean most oldest late shown < <(awk '
            { ++n; lost += $2; if ($2 > most) most = $2; if ($3 > oldest) oldest = $3; late += $4; shown += $1 }
            END { if (n) printf "%d %.1f %d %d %d %d\n", n, lost / n, most, oldest, late, shown / n }' "$stats")
        if [ "${runs:-0}" -gt 0 ]; then
            row "answers lost per kill, fsync +$delay ms, an answer every $pace ms" \
                "$mean on average, at most $most (of about $shown shown); the oldest shown $oldest ms before the kill; $late shown longer than one sync before it" \
                "one sync: $one_sync ms" "$(ratio "$oldest" "$one_sync")"
        fi
    done
fi
# --- a results store on a server ---
# A server of its own that syncs what it commits, as a real one does (the
# tests' clusters do not), with room for every participant's connection.
server_out=$work/server.txt
server_folder=$out_dir/records-$key-$server_size
[ -s "$server_folder.info" ] || server_folder=
[ -n "$server_folder" ] || notes+=("the server's \`list\` and \`export\` not measured: no folder of $server_size records was made")
say "the server store: $load_participants participants, $load_items items each, $load_rounds round(s)"
if ! "$root/tests/pg-cluster.sh" -c "fsync = on" -c "full_page_writes = on" \
    -c "max_connections = 500" -- "$root/bench/server-measures.sh" "$build" "$server_out" \
    "$logs/server" "$load_participants" "$load_items" "$load_pace" "$load_rounds" "$big_cli_runs" \
    ${server_folder:+"$server_folder"} 2>"$logs/server.log"; then
    not_measured "the server store: $(tail -n1 "$logs/server.log") (see $logs/server.log)"
fi
if read -r _ _ _ _ _ s_median s_p99 s_max s_lines s_kept s_give < <(grep '^load .* store ' "$server_out" 2>/dev/null) &&
    read -r _ _ _ _ _ b_median b_p99 b_max b_lines < <(grep '^load .* bare ' "$server_out" 2>/dev/null); then
    lines_shown=$(echo "$s_lines" | sed -e :a -e 's/\B[0-9]\{3\}\>/,&/' -e ta)
    row "key → commit on the server, median, $load_participants participants at once (an item every $load_pace ms)" \
        "$(ms "$s_median")" "a bare INSERT committed by itself: $(ms "$b_median")" "$(ratio "$s_median" "$b_median")"
    row "key → commit on the server, 99th percentile" "$(ms "$s_p99") (worst $(ms "$s_max"))" \
        "$(ms "$b_p99") (worst $(ms "$b_max"))" "$(ratio "$s_p99" "$b_p99")"
    row "answers kept on the server; the longest a key waited to hand its line over" \
        "$s_kept of $lines_shown lines; $(ms "$s_give")" "$b_lines lines sent bare" "$(ratio "$s_kept" "$s_lines")"
fi
for command in list export; do
    if read -r _ _ records now now_kib base base_kib < <(grep "^command $command " "$server_out" 2>/dev/null); then
        shown=$(echo "$records" | sed -e :a -e 's/\B[0-9]\{3\}\>/,&/' -e ta)
        what=\`$command\`
        [ "$command" = export ] && what="\`export --csv\`"
        row "$what of a server, $shown records" "$(ms "$now"), $(mib "$now_kib")" \
            "the same from a folder: $(ms "$base"), $(mib "$base_kib")" "$(ratio "$now" "$base")"
    fi
done

[ $quick -eq 1 ] && notes+=("quick run (BENCH_QUICK=1): fewer runs, no 100,000-record folder, the practitioner's window at 1,000 records only")

# --- the table ---
{
    echo "| measure | now | baseline | ratio |"
    echo "|---|---|---|---|"
    for entry in "${rows[@]}"; do
        IFS='|' read -r measure now base r <<<"$entry"
        echo "| $measure | $now | $base | $r |"
    done
    echo
    echo "Release build, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit;"
    echo "$(nproc) cores, $(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo);" \
        "medians over runs (start-up $startup_runs, 145 items on X $step_runs, offscreen $offscreen_runs," \
        "each kvir-results command and the practitioner's window $cli_runs, or $big_cli_runs at 100,000 records)," \
        "each run alternating with its baseline;" \
        "$kills kills at each fsync delay."
    for note in "${notes[@]}"; do
        echo "- $note"
    done
    for what in "${unmeasured[@]}"; do
        echo "- not measured: $what"
    done
} >"$out_dir/results.md"

echo
cat "$out_dir/results.md"
echo
echo "(written to build/bench/results.md; per-key logs in build/bench/logs/)"
if [ ${#unmeasured[@]} -gt 0 ]; then
    echo "bench: ${#unmeasured[@]} figure(s) could not be measured (listed above)" >&2
    exit 1
fi
