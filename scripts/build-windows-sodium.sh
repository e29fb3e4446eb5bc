#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds libsodium, the library that seals the answers, as a static library
# for 64-bit Windows with Debian's MinGW-w64, from Debian's own libsodium
# source package, and prints the folder it is installed in. Debian packages
# no Windows build of it, and nothing else can be fetched.
#
# Static, so that the programs carry it inside them: no DLL beside them that
# another copy could stand in for, and nothing more to ship. Code that
# includes sodium.h must then define SODIUM_STATIC (cmake/FindSodium.cmake
# does so for the Sodium::Sodium target).
#
# Like the cross-built Qt it is kept in a cache folder outside the checkout,
# named after its version and a hash of the build's options, so a second run
# only prints the path. It takes under a minute.
#
# Usage: build-windows-sodium.sh [--print-path] [--help]
#   --print-path   print the cache folder and exit, whether built or not
#
# Environment: KVIR_CACHE_DIR, TMPDIR as for build-windows-qt.sh.
# The Debian packages it needs come with `scripts/install-deps.sh windows`.
set -euo pipefail

# The version of Debian 12's package.
sodium_version=1.0.18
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
    "--host=$target"
    "CC=$target-gcc-posix"
    --enable-static
    --disable-shared
    # A one-off build: no dependency files to keep.
    --disable-dependency-tracking
)

cache_root=${KVIR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kvirqel}
key=$(printf '%s\n' "$script_version" "$sodium_version" \
    "$("$target-gcc-posix" -dumpfullversion 2>/dev/null || echo none)" "${options[@]}" |
    sha256sum | cut -c1-12)
prefix=$cache_root/sodium-$sodium_version-mingw64-$key
stamp=$prefix/.kvirqel-complete

if $print_only || [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

say() { echo "build-windows-sodium: $*" >&2; }
die() {
    say "error: $*"
    exit 1
}

for tool in "$target-gcc-posix" make autoreconf automake libtoolize apt-get dpkg-source; do
    command -v "$tool" >/dev/null || die "'$tool' is missing; run scripts/install-deps.sh windows"
done

# shellcheck source=scripts/windows-build-steps.sh
. "$(dirname "$0")/windows-build-steps.sh"
begin_cached_build sodium

say "fetching Debian's libsodium source into $work"
src=$(debian_source libsodium "" "$work" "$log") ||
    die "apt-get source libsodium failed"
[ -f "$src/configure.ac" ] || die "no libsodium source folder after apt-get source"
grep -q "^AC_INIT(\[libsodium\],\[$sodium_version\]" "$src/configure.ac" ||
    die "Debian's libsodium is not version $sodium_version any more"

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
say "building"
# Debian's source has no configure script; its own build makes one the same
# way (autogen.sh would fetch newer config.guess files, which cannot be had).
(cd "$src" && autoreconf -fi) >>"$log" 2>&1 || die "autoreconf failed"
(cd "$src" && ./configure --prefix="$staging" "${options[@]}") >>"$log" 2>&1 ||
    die "configure failed"
make -C "$src" -j"$jobs" >>"$log" 2>&1 || die "build failed"
make -C "$src" install >>"$log" 2>&1 || die "install failed"
[ -f "$staging/lib/libsodium.a" ] || die "the build did not install lib/libsodium.a"
[ -f "$staging/include/sodium.h" ] || die "the build did not install include/sodium.h"
# libtool's archive names the staging folder, which is renamed after this.
rm -f "$staging/lib/libsodium.la"
# The licence, for the installer's notices.
mkdir -p "$staging/share/doc"
cp "$src/debian/copyright" "$staging/share/doc/copyright"

mv "$log" "$staging/build.log"
printf 'libsodium %s for %s\n%s\n' "$sodium_version" "$target" "${options[*]}" >"$staging/.kvirqel-complete"
mv -T "$staging" "$prefix"
say "done: $prefix"
echo "$prefix"
