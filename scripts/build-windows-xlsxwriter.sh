#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds libxlsxwriter, the library behind the .xlsx export, as a static
# library for 64-bit Windows with Debian's MinGW-w64, from Debian's own
# libxlsxwriter source package, and prints the folder it is installed in.
# Debian packages no Windows build of it, and nothing else can be fetched.
#
# Like the cross-built Qt it is kept in a cache folder outside the checkout,
# named after its version and a hash of the build's options, so a second run
# only prints the path. It takes a few seconds.
#
# Usage: build-windows-xlsxwriter.sh [--print-path] [--help]
#   --print-path   print the cache folder and exit, whether built or not
#
# Environment: KVIR_CACHE_DIR, TMPDIR as for build-windows-qt.sh.
# The Debian packages it needs come with `scripts/install-deps.sh windows`.
set -euo pipefail

# The version of Debian 12's package; its bundled minizip is used, linked
# against Debian's MinGW build of zlib (libz-mingw-w64-dev), both static.
xlsxwriter_version=1.1.4
script_version=1
target=x86_64-w64-mingw32

usage() { sed -n '/^# Usage:/,/^#   --print-path/s/^# \{0,1\}//p' "$0"; }

print_only=false
case "${1:-}" in
'') ;;
--print-path) print_only=true ;;
--help | -h)
    usage
    exit 0
    ;;
*)
    usage >&2
    exit 2
    ;;
esac

options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=OFF
    -DBUILD_TESTS=OFF
    -DBUILD_EXAMPLES=OFF
    -DUSE_SYSTEM_MINIZIP=OFF
    # Windows' own tmpfile() writes to the root of drive C:, which a user may
    # not; the bundled replacement writes to the user's temporary folder.
    -DUSE_STANDARD_TMPFILE=OFF
    -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR=AMD64
    "-DCMAKE_C_COMPILER=$target-gcc-posix"
    "-DCMAKE_CXX_COMPILER=$target-g++-posix"
    "-DCMAKE_AR=/usr/bin/$target-ar"
    "-DCMAKE_RANLIB=/usr/bin/$target-ranlib"
    "-DCMAKE_FIND_ROOT_PATH=/usr/$target"
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    "-DZLIB_LIBRARY=/usr/$target/lib/libz.a"
    "-DZLIB_INCLUDE_DIR=/usr/$target/include"
)

cache_root=${KVIR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kvirqel}
key=$(printf '%s\n' "$script_version" "$xlsxwriter_version" \
    "$("$target-gcc-posix" -dumpfullversion 2>/dev/null || echo none)" "${options[@]}" |
    sha256sum | cut -c1-12)
prefix=$cache_root/xlsxwriter-$xlsxwriter_version-mingw64-$key
stamp=$prefix/.kvirqel-complete

if $print_only || [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

say() { echo "build-windows-xlsxwriter: $*" >&2; }
die() {
    say "error: $*"
    exit 1
}

for tool in "$target-gcc-posix" cmake ninja apt-get dpkg-source; do
    command -v "$tool" >/dev/null || die "'$tool' is missing; run scripts/install-deps.sh windows"
done
[ -f "/usr/$target/lib/libz.a" ] ||
    die "MinGW's zlib is missing (libz-mingw-w64-dev); run scripts/install-deps.sh windows"

# shellcheck source=scripts/windows-build-steps.sh
. "$(dirname "$0")/windows-build-steps.sh"
begin_cached_build xlsxwriter

say "fetching Debian's libxlsxwriter source into $work"
src=$(debian_source libxlsxwriter "$xlsxwriter_version" "$work" "$log") ||
    die "apt-get source libxlsxwriter failed"
[ -f "$src/include/xlsxwriter.h" ] || die "no libxlsxwriter source folder after apt-get source"
grep -q "LXW_VERSION \"$xlsxwriter_version\"" "$src/include/xlsxwriter.h" ||
    die "Debian's libxlsxwriter is not version $xlsxwriter_version any more"

say "building"
cmake -G Ninja -S "$src" -B "$work/build" -DCMAKE_INSTALL_PREFIX="$staging" "${options[@]}" \
    >>"$log" 2>&1 || die "configure failed"
cmake --build "$work/build" >>"$log" 2>&1 || die "build failed"
cmake --install "$work/build" >>"$log" 2>&1 || die "install failed"
[ -f "$staging/lib/libxlsxwriter.a" ] || die "the build did not install lib/libxlsxwriter.a"
# The licences of the library and of what it bundles, for the installer's
# notices.
mkdir -p "$staging/share/doc"
cp "$src/debian/copyright" "$staging/share/doc/copyright"

mv "$log" "$staging/build.log"
printf 'libxlsxwriter %s for %s\n%s\n' "$xlsxwriter_version" "$target" "${options[*]}" >"$staging/.kvirqel-complete"
mv -T "$staging" "$prefix"
say "done: $prefix"
echo "$prefix"
