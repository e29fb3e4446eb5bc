#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program as a screen reader sees it: its accessibility tree read
# over AT-SPI, on a session bus and an accessibility bus of this run's own,
# under run-in-xvfb.sh. The start page for another person's assessment, then
# the test page with an answer chosen, must carry the names, roles and states
# that tell the controls apart.
#
# usage: a11y-tree.sh PROGRAM TREE_SCRIPT
set -euo pipefail

program=$1
tree_script=$2

for tool in xdotool dbus-daemon /usr/libexec/at-spi-bus-launcher /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (see scripts/debian-packages.txt)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    { echo "FAIL: AT-SPI for Python is missing (python3-gi, gir1.2-atspi-2.0)" >&2; exit 1; }

work=$(mktemp -d)
export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
timeout_s=${KVIR_E2E_TIMEOUT:-60}
pid= bus_pid= launcher_pid=

cleanup() {
    for p in "$pid" "$launcher_pid" "$bus_pid"; do
        if [ -n "$p" ] && kill -0 "$p" 2>/dev/null; then
            kill "$p" 2>/dev/null || true
        fi
    done
    [ -n "$pid" ] && wait "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- the tree as last read:" >&2
    cat "$work/tree" >&2 2>/dev/null || true
    exit 1
}

# until_tree DESCRIPTION LINE...: reads the tree until it has every LINE whole,
# at most $timeout_s seconds.
until_tree() {
    local what=$1
    shift
    local deadline=$((SECONDS + timeout_s))
    while :; do
        if /usr/bin/python3 "$tree_script" kvirqel >"$work/tree" 2>/dev/null; then
            local line missing=
            for line in "$@"; do
                grep -qxF -- "$line" "$work/tree" || { missing=$line; break; }
            done
            [ -z "$missing" ] && return 0
        fi
        [ $SECONDS -lt $deadline ] || fail "timed out waiting for $what (missing: ${missing:-the program})"
        kill -0 "$pid" 2>/dev/null || fail "the program ended while waiting for $what"
        sleep 0.2
    done
}

bus_address=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=3 3>"$work/bus.pid")
bus_pid=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=$bus_address
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
launcher_pid=$!

# Qt serves its tree over AT-SPI only while a screen reader asks for it, or
# when told to always.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$program" >"$work/program.log" 2>&1 &
pid=$!

deadline=$((SECONDS + timeout_s))
main=
while [ -z "$main" ]; do
    main=$(xdotool search --onlyvisible --pid "$pid" --name "KVIR - Опросник Тиворан" 2>/dev/null | head -n1 || true)
    [ $SECONDS -lt $deadline ] || fail "the main window did not appear"
    sleep 0.05
done
xdotool windowfocus --sync "$main"

until_tree "the menu" 'menu item: "О программе"'
xdotool key --window "$main" alt
sleep 0.3
xdotool key Return
until_tree "the About dialog" 'push button: "OK" — Закрыть окно и перейти к выбору формы оценки'
xdotool key Return
until_tree "the form choice" 'panel: "Укажите форму оценки" — Стрелки вверх и вниз выбирают форму'
# Down twice: "Оценка руководителя".
xdotool key Down Down
until_tree "the details of another person's assessment" \
    'combo box: "Оценка руководителя" — Вы подчиненный и оцениваете своего руководителя' \
    'panel: "Данные оцениваемого"' \
    'text: "Фамилия и инициалы оцениваемого"' \
    'text: "Должность оцениваемого"' \
    'panel: "Ваши данные"' \
    'text: "Ваши фамилия и инициалы"' \
    'text: "Ваша должность"' \
    'push button: "Enter — Ввод" — Проверить данные и начать оценку. Клавиша Enter' \
    'push button: "Esc — Выход" — Закрыть программу. Клавиша Escape'

# Back to "Самооценка": the subject's edits are the participant's own.
xdotool key Up Up
until_tree "the details of a self-assessment" \
    'panel: "Ваши данные"' 'text: "Ваши фамилия и инициалы"' 'text: "Ваша должность"'
xdotool key Tab
xdotool type "Ivanov"
xdotool key Tab
xdotool type "Engineer"
xdotool key Return
xdotool key 7
# "1 из 145": the number and "из" are joined by no-break spaces (U+00A0).
until_tree "the test page with 7 chosen" \
    'text: "Высказывание 1 из 145" — Оцените высказывание по шкале от 1 до 7' \
    'radio button: "1 — совершенно неверно" — Шкала от 1 (совершенно неверно) до 7 (совершенно верно). Клавиша 1.' \
    'radio button: "4" — Шкала от 1 (совершенно неверно) до 7 (совершенно верно). Клавиша 4.' \
    'radio button: "7 — совершенно верно" — Шкала от 1 (совершенно неверно) до 7 (совершенно верно). Клавиша 7. [checked]' \
    'push button: "Enter — Продолжение" — Перейти к следующему высказыванию, когда ответ выбран. Клавиша Enter' \
    'filler: "Ось шкалы"'
grep -q '\[checked\]' <(grep -v '"7 — совершенно верно"' "$work/tree") && fail "another answer is checked too"
# Both pages' edits were named apart; the test page shows none of the start page.
grep -q 'text: "Ваши фамилия и инициалы"' "$work/tree" && fail "the start page is still in the tree"

xdotool key Return
until_tree "item 2" 'text: "Высказывание 2 из 145" — Оцените высказывание по шкале от 1 до 7'
grep -q '\[checked\]' "$work/tree" && fail "an answer is still checked on the next item"
# The scale, which has the focus, leads its description with the new item.
grep -q '^panel: "Шкала" — 2\. .* — Ответ — клавиши 1–7' "$work/tree" ||
    fail "the scale's description does not begin with item 2"
echo "the accessibility tree holds every name, role and state expected"
