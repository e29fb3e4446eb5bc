#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# windows-notices.sh OUTPUT QT_VERSION
# Writes the licence notices of the libraries the Windows installer ships
# beside the program: Qt (LGPL-3, with the libraries bundled in its DLLs) and
# the MinGW-w64 runtime (libgcc and libstdc++ under the GCC Runtime Library
# Exception, winpthreads under the MIT/Expat licence). Every text is taken
# from the Debian packages that provide those libraries, so the notices match
# what was built.
set -euo pipefail

out="$1"
qt_version="$2"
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
} >"$out.tmp"
# Notepad before Windows 10 shows a file with bare LF line ends as one line.
sed 's/$/\r/' "$out.tmp" >"$out"
rm -f "$out.tmp"
