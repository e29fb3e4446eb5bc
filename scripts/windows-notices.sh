#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# windows-notices.sh OUTPUT QT_VERSION [--sodium DIR] [--libpq DIR] [--openssl DIR] [--xlsxwriter DIR]
# Writes the licence notices of the libraries the Windows installer ships
# beside the program: Qt (LGPL-3, with the libraries bundled in its DLLs) and
# the MinGW-w64 runtime (libgcc and libstdc++ under the GCC Runtime Library
# Exception, winpthreads under the MIT/Expat licence), and those of the
# libraries cross-built from Debian's sources that the build uses, each given
# by the cache folder its build script made (which keeps the licence texts
# and names the version in its stamp): libsodium (ISC) linked into the
# programs, libpq (the PostgreSQL licence) and OpenSSL (Apache 2.0) as DLLs,
# zlib linked into the programs (the campaigns' .xlsx rosters, and the .xlsx
# export), and, when the build has the .xlsx export, libxlsxwriter. Every text is taken from the Debian packages that
# provide those libraries, so the notices match what was built.
set -euo pipefail

usage() {
    sed -n '3p' "$0" | sed 's/^# //' >&2
    exit 2
}
[ $# -ge 2 ] || usage
out="$1"
qt_version="$2"
shift 2
sodium="" libpq="" openssl="" xlsxwriter=""
while [ $# -gt 0 ]; do
    [ $# -ge 2 ] || usage
    case "$1" in
    --sodium) sodium=$2 ;;
    --libpq) libpq=$2 ;;
    --openssl) openssl=$2 ;;
    --xlsxwriter) xlsxwriter=$2 ;;
    *) usage ;;
    esac
    shift 2
done

need() {
    for file in "$@"; do
        [ -r "$file" ] || { echo "windows-notices: $file is missing" >&2; exit 1; }
    done
}
# The version a cache folder's stamp names: "NAME VERSION for TARGET ...".
built_version() {
    need "$1/.kvirqel-complete"
    awk 'NR == 1 { print $2 }' "$1/.kvirqel-complete"
}

xlsxwriter_copyright=${xlsxwriter:+$xlsxwriter/share/doc/copyright}
zlib_copyright=/usr/share/doc/libz-mingw-w64-dev/copyright
mpl=/usr/share/common-licenses/MPL-2.0
need "$zlib_copyright"
if [ -n "$xlsxwriter" ]; then
    need "$xlsxwriter_copyright" "$mpl"
fi
[ -z "$sodium" ] || { need "$sodium/share/doc/copyright"; sodium_version=$(built_version "$sodium"); }
[ -z "$libpq" ] || { need "$libpq/share/doc/COPYRIGHT"; libpq_version=$(built_version "$libpq"); }
[ -z "$openssl" ] || { need "$openssl/share/doc/LICENSE.txt"; openssl_version=$(built_version "$openssl"); }
qt_copyright=/usr/share/doc/libqt6core6/copyright
gcc_copyright=/usr/share/doc/gcc-12-base/copyright
mingw_copyright=/usr/share/doc/mingw-w64-common/copyright
lgpl=/usr/share/common-licenses/LGPL-3
for file in "$qt_copyright" "$gcc_copyright" "$mingw_copyright" "$lgpl"; do
    [ -r "$file" ] || { echo "windows-notices: $file is missing" >&2; exit 1; }
done

rule() { printf '\n%s\n\n' "========================================================================"; }

{
    cat <<TEXT
KVIR.QEL for Windows: notices of the libraries shipped with it

KVIR.QEL itself is free software under the GNU General Public License,
version 3 or later (LICENSE.txt). Beside the program this folder holds
libraries made by others, each under its own licence:

- Qt ${qt_version} (Qt6Core.dll, Qt6Gui.dll, Qt6Widgets.dll and the plugins in
  platforms\\, styles\\ and imageformats\\), built unchanged from Debian's
  qt6-base source package, under the GNU Lesser General Public License,
  version 3 (below; it adds to the GNU GPL version 3 in LICENSE.txt). Qt's
  DLLs also carry libraries bundled with Qt (zlib, libpng, FreeType,
  HarfBuzz, PCRE2, double-conversion, md4c and others); their copyright and
  licence statements are in Debian's copyright file for Qt, below. Portions
  of this software are copyright (C) The FreeType Project
  (www.freetype.org). All rights reserved.
  The program loads Qt as DLLs: you may replace them with a build of Qt
  ${qt_version} of your own. Qt's source code is Debian's qt6-base source package
  (https://sources.debian.org/src/qt6-base/) or https://download.qt.io/.
- libgcc_s_seh-1.dll and libstdc++-6.dll, the GCC runtime of the MinGW-w64
  compiler, under the GNU GPL version 3 with the GCC Runtime Library
  Exception, version 3.1 (below).
- libwinpthread-1.dll, MinGW-w64's winpthreads, under the MIT (Expat)
  licence (below).
TEXT
    if [ -n "$sodium" ]; then
        cat <<TEXT
- libsodium ${sodium_version}, which seals the answers, linked into the programs,
  built unchanged from Debian's libsodium source package, under the ISC
  licence (below, in Debian's copyright file for it, which also names the
  few parts under other permissive terms).
TEXT
    fi
    if [ -n "$libpq" ]; then
        cat <<TEXT
- libpq.dll, the client library of PostgreSQL ${libpq_version}, built
  unchanged from Debian's postgresql-15 source package, under the
  PostgreSQL Licence (below).
TEXT
    fi
    if [ -n "$openssl" ]; then
        cat <<TEXT
- libcrypto-3-x64.dll and libssl-3-x64.dll, OpenSSL ${openssl_version}, through which
  libpq encrypts its connections, built unchanged from Debian's openssl
  source package, under the Apache License, Version 2.0 (below).
TEXT
    fi
    if [ -n "$xlsxwriter" ]; then
        cat <<TEXT
- libxlsxwriter, which writes the .xlsx export, linked into the programs,
  built unchanged from Debian's libxlsxwriter source package, under the
  BSD 2-Clause licence, with the code it bundles: minizip (zlib licence),
  tmpfileplus (Mozilla Public License 2.0; its source is in Debian's
  libxlsxwriter source package, https://sources.debian.org/src/libxlsxwriter/)
  and an MD5 implementation placed in the public domain (all below).
TEXT
    fi
    cat <<TEXT
- zlib, linked into the programs, Debian's MinGW-w64 build of it, under the
  zlib licence (below).
TEXT
    rule
    echo "GNU LESSER GENERAL PUBLIC LICENSE, version 3 (Qt)"
    echo
    cat "$lgpl"
    rule
    echo "Qt: copyright and licence statements (Debian's copyright file for qt6-base)"
    echo
    cat "$qt_copyright"
    rule
    echo "libgcc and libstdc++: the GCC Runtime Library Exception"
    echo
    awk '/^GCC RUNTIME LIBRARY EXCEPTION$/ { on = 1 }
         on { print }
         on && /requirements of the license of GCC\.$/ { exit }' "$gcc_copyright"
    rule
    echo "winpthreads"
    echo
    echo "Copyright (c) 2011-2016 mingw-w64 project"
    echo
    awk '/^License: expat$/ { on = 1; next }
         on && /^$/ { exit }
         on { sub(/^ /, ""); if ($0 == ".") $0 = ""; print }' "$mingw_copyright"
    if [ -n "$sodium" ]; then
        rule
        echo "libsodium: copyright and licence statements (Debian's copyright file)"
        echo
        cat "$sodium/share/doc/copyright"
    fi
    if [ -n "$libpq" ]; then
        rule
        echo "libpq: the PostgreSQL Licence (PostgreSQL's COPYRIGHT file)"
        echo
        cat "$libpq/share/doc/COPYRIGHT"
    fi
    if [ -n "$openssl" ]; then
        rule
        echo "OpenSSL: the Apache License, Version 2.0 (OpenSSL's LICENSE.txt)"
        echo
        cat "$openssl/share/doc/LICENSE.txt"
    fi
    if [ -n "$xlsxwriter" ]; then
        rule
        echo "libxlsxwriter: copyright and licence statements (Debian's copyright file)"
        echo
        cat "$xlsxwriter_copyright"
        rule
        echo "Mozilla Public License 2.0 (tmpfileplus, in libxlsxwriter)"
        echo
        cat "$mpl"
    fi
    rule
    echo "zlib: copyright and licence statements (Debian's copyright file)"
    echo
    cat "$zlib_copyright"
} >"$out.tmp"
# Notepad before Windows 10 shows a file with bare LF line ends as one line.
sed 's/$/\r/' "$out.tmp" >"$out"
rm -f "$out.tmp"
