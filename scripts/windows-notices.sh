#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# windows-notices.sh OUTPUT QT_VERSION [XLSXWRITER_COPYRIGHT]
# Writes the licence notices of the libraries the Windows installer ships
# beside the program: Qt (LGPL-3, with the libraries bundled in its DLLs) and
# the MinGW-w64 runtime (libgcc and libstdc++ under the GCC Runtime Library
# Exception, winpthreads under the MIT/Expat licence), and, when the build has
# the .xlsx export, libxlsxwriter and zlib linked into the programs
# (XLSXWRITER_COPYRIGHT is the copyright file of Debian's libxlsxwriter source,
# which build-windows-xlsxwriter.sh keeps). Every text is taken from the
# Debian packages that provide those libraries, so the notices match what was
# built.
set -euo pipefail

out="$1"
qt_version="$2"
xlsxwriter_copyright="${3:-}"
zlib_copyright=/usr/share/doc/libz-mingw-w64-dev/copyright
mpl=/usr/share/common-licenses/MPL-2.0
if [ -n "$xlsxwriter_copyright" ]; then
    for file in "$xlsxwriter_copyright" "$zlib_copyright" "$mpl"; do
        [ -r "$file" ] || { echo "windows-notices: $file is missing" >&2; exit 1; }
    done
fi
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
    if [ -n "$xlsxwriter_copyright" ]; then
        cat <<TEXT
- libxlsxwriter, which writes the .xlsx export, linked into the programs,
  built unchanged from Debian's libxlsxwriter source package, under the
  BSD 2-Clause licence, with the code it bundles: minizip (zlib licence),
  tmpfileplus (Mozilla Public License 2.0; its source is in Debian's
  libxlsxwriter source package, https://sources.debian.org/src/libxlsxwriter/)
  and an MD5 implementation placed in the public domain (all below).
- zlib, linked into the programs, Debian's MinGW-w64 build of it, under the
  zlib licence (below).
TEXT
    fi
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
    if [ -n "$xlsxwriter_copyright" ]; then
        rule
        echo "libxlsxwriter: copyright and licence statements (Debian's copyright file)"
        echo
        cat "$xlsxwriter_copyright"
        rule
        echo "Mozilla Public License 2.0 (tmpfileplus, in libxlsxwriter)"
        echo
        cat "$mpl"
        rule
        echo "zlib: copyright and licence statements (Debian's copyright file)"
        echo
        cat "$zlib_copyright"
    fi
} >"$out.tmp"
# Notepad before Windows 10 shows a file with bare LF line ends as one line.
sed 's/$/\r/' "$out.tmp" >"$out"
rm -f "$out.tmp"
