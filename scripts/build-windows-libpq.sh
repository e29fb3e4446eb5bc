#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds libpq, PostgreSQL's client library, as a DLL for 64-bit Windows with
# Debian's MinGW-w64, from Debian's own postgresql-15 source package, with TLS
# through the OpenSSL that scripts/build-windows-openssl.sh builds (it is built
# first when it is not in the cache yet), and prints the folder it is
# installed in. Debian packages no Windows build of libpq, and nothing else can
# be fetched.
#
# Installed: bin/libpq.dll, lib/libpq.dll.a (its import library) and the
# headers a client includes (libpq-fe.h, libpq-events.h, postgres_ext.h,
# pg_config_ext.h). libpq.dll needs OpenSSL's libcrypto-3-x64.dll and
# libssl-3-x64.dll beside it, and nothing else but Windows' own DLLs.
#
# Like the cross-built Qt it is kept in a cache folder outside the checkout,
# named after the PostgreSQL major version and a hash of the build's options
# (the OpenSSL folder among them), so a second run only prints the path.
# Debian's security updates stay within the major version: remove the folder
# to build from a newer source. It takes under a minute.
#
# Usage: build-windows-libpq.sh [--print-path] [--help]
#   --print-path   print the cache folder and exit, whether built or not
#
# Environment: KVIR_CACHE_DIR, TMPDIR as for build-windows-qt.sh.
# The Debian packages it needs come with `scripts/install-deps.sh windows`.
set -euo pipefail

# Debian 12's PostgreSQL; the exact version is written into the stamp.
pg_major=15
script_version=1
target=x86_64-w64-mingw32
here=$(dirname "$0")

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

openssl=$("$here/build-windows-openssl.sh" --print-path)
options=(
    "--host=$target"
    "CC=$target-gcc-posix"
    --with-ssl=openssl
    "CPPFLAGS=-I$openssl/include"
    "LDFLAGS=-L$openssl/lib"
    # Only the client library is built; these serve the server and psql.
    --without-readline
    --without-icu
    --without-zlib
)

cache_root=${KVIR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kvirqel}
key=$(printf '%s\n' "$script_version" "$pg_major" \
    "$("$target-gcc-posix" -dumpfullversion 2>/dev/null || echo none)" "${options[@]}" |
    sha256sum | cut -c1-12)
prefix=$cache_root/libpq-$pg_major-mingw64-$key
stamp=$prefix/.kvirqel-complete

if $print_only || [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

say() { echo "build-windows-libpq: $*" >&2; }
die() {
    say "error: $*"
    exit 1
}

for tool in "$target-gcc-posix" "$target-strip" "$target-objdump" make perl apt-get dpkg-source; do
    command -v "$tool" >/dev/null || die "'$tool' is missing; run scripts/install-deps.sh windows"
done

"$here/build-windows-openssl.sh" >/dev/null || die "OpenSSL for Windows could not be built"

# shellcheck source=scripts/windows-build-steps.sh
. "$here/windows-build-steps.sh"
begin_cached_build libpq

say "fetching Debian's postgresql-$pg_major source into $work"
src=$(debian_source "postgresql-$pg_major" "" "$work" "$log") ||
    die "apt-get source postgresql-$pg_major failed"
{ [ -f "$src/configure" ] && [ -d "$src/src/interfaces/libpq" ]; } ||
    die "no postgresql-$pg_major source folder after apt-get source"

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
say "building"
(cd "$src" && ./configure --prefix="$staging" "${options[@]}") >>"$log" 2>&1 ||
    die "configure failed"
version=$(sed -n 's/^#define PG_VERSION "\(.*\)"$/\1/p' "$src/src/include/pg_config.h")
case "$version" in
"$pg_major".*) ;;
*) die "Debian's postgresql-$pg_major is version '$version'" ;;
esac
make -C "$src/src/interfaces/libpq" -j"$jobs" >>"$log" 2>&1 || die "build failed"

say "installing libpq $version"
lib=$src/src/interfaces/libpq
mkdir -p "$staging/bin" "$staging/lib" "$staging/include" "$staging/share/doc"
cp "$lib/libpq.dll" "$staging/bin/"
"$target-strip" --strip-unneeded "$staging/bin/libpq.dll"
# PostgreSQL's MinGW build names its import library libpq.a; under that name
# a linker would take it for a static library.
cp "$lib/libpq.a" "$staging/lib/libpq.dll.a"
cp "$lib/libpq-fe.h" "$lib/libpq-events.h" "$src/src/include/postgres_ext.h" \
    "$src/src/include/pg_config_ext.h" "$staging/include/"
# The PostgreSQL licence, which covers all of libpq, for the installer's
# notices.
cp "$src/COPYRIGHT" "$staging/share/doc/COPYRIGHT"
deps=$("$target-objdump" -p "$staging/bin/libpq.dll" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')
case "$deps" in
*libssl-3-x64.dll*) ;;
*) die "libpq.dll was built without OpenSSL (it needs: $deps)" ;;
esac

mv "$log" "$staging/build.log"
printf 'libpq %s for %s with OpenSSL from %s\n%s\n' "$version" "$target" "$openssl" "${options[*]}" \
    >"$staging/.kvirqel-complete"
mv -T "$staging" "$prefix"
say "done: $prefix"
echo "$prefix"
