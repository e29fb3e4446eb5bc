#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# kvir-results lists, shows, exports as CSV and imports with Qt Core alone: Qt's
# graphical side and libxlsxwriter, which only the pages program needs, are
# not among the libraries it asks for. Loading them was most of what starting
# it cost, and a small folder's listing paid for it every time.
#
# usage: core-only-tool.sh PROGRAM
set -euo pipefail

program=$1
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
[ -n "$needed" ] || { echo "FAIL: readelf found no libraries in $program" >&2; exit 1; }
status=0
for library in libQt6Core; do
    grep -q "^$library\." <<<"$needed" || { echo "FAIL: $program does not ask for $library" >&2; status=1; }
done
for library in libQt6Gui libQt6Widgets libxlsxwriter; do
    if grep -q "^$library\." <<<"$needed"; then
        echo "FAIL: $program asks for $library" >&2
        status=1
    fi
done
[ $status -ne 0 ] || echo "$program asks for: $(tr '\n' ' ' <<<"$needed")"
exit $status
