#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds OpenSSL's libraries (libcrypto and libssl, as DLLs) for 64-bit
# Windows with Debian's MinGW-w64, from Debian's own openssl source package,
# and prints the folder they are installed in. They give the Windows libpq
# (scripts/build-windows-libpq.sh) its TLS; Debian packages no Windows build
# of OpenSSL, and nothing else can be fetched.
#
# Only the libraries are built: no openssl.exe, no tests, no manuals. OpenSSL
# reads its configuration file, and loads engines and provider modules, from
# folders fixed at build time. A MinGW build names folders under its install
# prefix, which on Windows would be a path on the current drive that any user
# can create (and so plant a configuration that loads a DLL of theirs);
# these are set to the folders OpenSSL's own Windows builds use, under
# C:\Program Files, which only an administrator can write.
#
# Like the cross-built Qt it is kept in a cache folder outside the checkout,
# named after the OpenSSL series and a hash of the build's options, so a
# second run only prints the path. Debian's security updates stay within the
# series: remove the folder to build from a newer source. It takes about a
# minute on 8 cores.
#
# Usage: build-windows-openssl.sh [--print-path] [--help]
#   --print-path   print the cache folder and exit, whether built or not
#
# Environment: KVIR_CACHE_DIR, TMPDIR as for build-windows-qt.sh.
# The Debian packages it needs come with `scripts/install-deps.sh windows`.
set -euo pipefail

# Debian 12's OpenSSL series; the exact version is written into the stamp.
openssl_series=3.0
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
    mingw64
    # The prefix makes x86_64-w64-mingw32-gcc-posix (posix threads, as
    # everything else of the Windows build) out of CC.
    "--cross-compile-prefix=$target-"
    CC=gcc-posix
    shared
    no-tests
    --libdir=lib
)
# Where the DLLs look at run time (see above); given to make, which puts them
# into the libraries as they are compiled.
run_time_folders=(
    "OPENSSLDIR=C:/Program Files/Common Files/SSL"
    "ENGINESDIR=C:/Program Files/OpenSSL/lib/engines-3"
    "MODULESDIR=C:/Program Files/OpenSSL/lib/ossl-modules"
)

cache_root=${KVIR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kvirqel}
key=$(printf '%s\n' "$script_version" "$openssl_series" \
    "$("$target-gcc-posix" -dumpfullversion 2>/dev/null || echo none)" \
    "${options[@]}" "${run_time_folders[@]}" | sha256sum | cut -c1-12)
prefix=$cache_root/openssl-$openssl_series-mingw64-$key
stamp=$prefix/.kvirqel-complete

if $print_only || [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

say() { echo "build-windows-openssl: $*" >&2; }
die() {
    say "error: $*"
    exit 1
}

for tool in "$target-gcc-posix" "$target-windres" "$target-strip" make perl apt-get dpkg-source; do
    command -v "$tool" >/dev/null || die "'$tool' is missing; run scripts/install-deps.sh windows"
done

# shellcheck source=scripts/windows-build-steps.sh
. "$(dirname "$0")/windows-build-steps.sh"
begin_cached_build openssl

say "fetching Debian's openssl source into $work"
src=$(debian_source openssl "" "$work" "$log") ||
    die "apt-get source openssl failed"
{ [ -f "$src/Configure" ] && [ -f "$src/VERSION.dat" ]; } ||
    die "no openssl source folder after apt-get source"
version=$(awk -F= '$1 == "MAJOR" { a = $2 } $1 == "MINOR" { b = $2 } $1 == "PATCH" { c = $2 }
    END { print a "." b "." c }' "$src/VERSION.dat")
case "$version" in
"$openssl_series".*) ;;
*) die "Debian's openssl is $version, not of the $openssl_series series any more" ;;
esac

jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8
say "building OpenSSL $version"
(cd "$src" && ./Configure "${options[@]}" --prefix="$staging") >>"$log" 2>&1 ||
    die "configure failed"
make -C "$src" -j"$jobs" build_libs "${run_time_folders[@]}" >>"$log" 2>&1 ||
    die "build failed"
make -C "$src" install_dev install_runtime_libs >>"$log" 2>&1 || die "install failed"
for file in bin/libcrypto-3-x64.dll bin/libssl-3-x64.dll lib/libcrypto.dll.a lib/libssl.dll.a \
    include/openssl/ssl.h; do
    [ -f "$staging/$file" ] || die "the build did not install $file"
done
# (grep reads to the end: with -q, strings could die of a closed pipe.)
strings "$staging/bin/libcrypto-3-x64.dll" |
    grep -Fx 'OPENSSLDIR: "C:/Program Files/Common Files/SSL"' >/dev/null ||
    die "libcrypto does not look for its configuration under C:/Program Files"
# The DLLs and their import libraries only: nothing can link the static
# copies by mistake.
rm -f "$staging/lib/libcrypto.a" "$staging/lib/libssl.a"
"$target-strip" --strip-unneeded "$staging"/bin/*.dll
# The licence (Apache 2.0, the whole of OpenSSL 3), for the installer's notices.
mkdir -p "$staging/share/doc"
cp "$src/LICENSE.txt" "$staging/share/doc/LICENSE.txt"

mv "$log" "$staging/build.log"
printf 'OpenSSL %s for %s\n%s\n%s\n' "$version" "$target" "${options[*]}" "${run_time_folders[*]}" \
    >"$staging/.kvirqel-complete"
mv -T "$staging" "$prefix"
say "done: $prefix"
echo "$prefix"
