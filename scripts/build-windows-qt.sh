#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Qt 6.4.2 (qtbase) for 64-bit Windows with Debian's MinGW-w64, from
# Debian's own qtbase source package, and prints the folder it is installed in.
# Qt for Windows is not packaged and nothing but Debian packages can be fetched,
# so this is how the Windows build gets its Qt.
#
# The result is kept in a cache folder outside the checkout, named after the
# Qt version and a hash of everything that shapes the build, so a second run
# (a later `make`, CI on the same machine) only prints the path.
#
# Usage: build-windows-qt.sh [--jobs N] [--print-path] [--help]
#   --jobs N       parallel compile jobs (default: every core, nproc)
#   --print-path   print the cache folder and exit, whether built or not
#
# Environment:
#   KVIR_CACHE_DIR  where cached builds live
#                   (default ${XDG_CACHE_HOME:-$HOME/.cache}/kvirqel)
#   TMPDIR          where the temporary build folder goes (default /tmp);
#                   it needs about 4 GB and is removed at the end
#
# Only the path goes to standard output; progress goes to standard error and
# the full configure and build output to a log file named there.
# The Debian packages it needs come with `scripts/install-deps.sh windows`.
set -euo pipefail

qt_version=6.4.2
# Raise this when a change here makes a different Qt, so old caches are not
# reused.
script_version=1

target=x86_64-w64-mingw32
cxx=$target-g++-posix
host_cmake_dir=/usr/lib/x86_64-linux-gnu/cmake
# The MinGW runtime that the compiler links the DLLs against.
runtime_dlls=(
    "/usr/lib/gcc/$target/12-posix/libstdc++-6.dll"
    "/usr/lib/gcc/$target/12-posix/libgcc_s_seh-1.dll"
    "/usr/$target/lib/libwinpthread-1.dll"
)

usage() { sed -n '/^# Usage:/,/^#   --print-path/s/^# \{0,1\}//p' "$0"; }

jobs=$(nproc)
print_only=false
while [ $# -gt 0 ]; do
    case "$1" in
    --jobs)
        [ $# -ge 2 ] || { usage >&2; exit 2; }
        jobs=$2
        shift 2
        ;;
    --jobs=*)
        jobs=${1#--jobs=}
        shift
        ;;
    --print-path)
        print_only=true
        shift
        ;;
    --help | -h)
        usage
        exit 0
        ;;
    *)
        usage >&2
        exit 2
        ;;
    esac
done
case "$jobs" in '' | *[!0-9]* | 0)
    echo "error: --jobs wants a positive number, not '$jobs'" >&2
    exit 2
    ;;
esac

# Qt's own choices for this build. Everything here goes into the cache key.
qt_options=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    # The host Qt of the same version supplies moc, rcc, uic and the rest.
    -DQT_HOST_PATH=/usr
    "-DQT_HOST_PATH_CMAKE_DIR=$host_cmake_dir"
    # The cross compiler and where it keeps its Windows headers and libraries.
    -DCMAKE_SYSTEM_NAME=Windows
    -DCMAKE_SYSTEM_PROCESSOR=AMD64
    "-DCMAKE_C_COMPILER=$target-gcc-posix"
    "-DCMAKE_CXX_COMPILER=$cxx"
    "-DCMAKE_RC_COMPILER=$target-windres"
    "-DCMAKE_AR=/usr/bin/$target-ar"
    "-DCMAKE_RANLIB=/usr/bin/$target-ranlib"
    "-DCMAKE_STRIP=/usr/bin/$target-strip"
    "-DCMAKE_FIND_ROOT_PATH=/usr/$target"
    -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER
    -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=ONLY
    # Qt's bundled copies; there are no MinGW builds of these in Debian.
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_jpeg=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_doubleconversion=OFF
    # What the program uses: widgets, tests, PNG and PDF output, printing.
    -DFEATURE_gui=ON
    -DFEATURE_widgets=ON
    -DFEATURE_testlib=ON
    -DFEATURE_png=ON
    -DFEATURE_pdf=ON
    -DFEATURE_printsupport=ON
    -DFEATURE_style_windowsvista=ON
    # The tablet code wants the wintab header, which Debian's tarball lacks.
    -DFEATURE_tabletevent=OFF
    # OpenGL stays off only if the input is off too.
    -DFEATURE_opengl=OFF
    -DINPUT_opengl=no
    # Without direct2d the qwindows plugin fails to link; 1.1 is not needed.
    -DFEATURE_direct2d1_1=OFF
    # Not used by the program.
    -DFEATURE_network=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_icu=OFF
)

cache_root=${KVIR_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kvirqel}
# The compiler's version is part of the key as well: the runtime DLLs copied
# into the cache come from it.
key=$(printf '%s\n' "$script_version" "$qt_version" "$("$cxx" -dumpfullversion 2>/dev/null || echo none)" \
    "${qt_options[@]}" | sha256sum | cut -c1-12)
prefix=$cache_root/qt-$qt_version-mingw64-$key
stamp=$prefix/.kvirqel-complete

if $print_only || [ -f "$stamp" ]; then
    echo "$prefix"
    exit 0
fi

say() { echo "build-windows-qt: $*" >&2; }
die() {
    say "error: $*"
    exit 1
}

for tool in "$cxx" "$target-gcc-posix" "$target-windres" "$target-strip" cmake ninja apt-get dpkg-source perl; do
    command -v "$tool" >/dev/null ||
        die "'$tool' is missing; run scripts/install-deps.sh windows"
done
for need in "$host_cmake_dir/Qt6HostInfo" "$host_cmake_dir/Qt6CoreTools" "$host_cmake_dir/Qt6WidgetsTools" "${runtime_dlls[@]}"; do
    [ -e "$need" ] || die "'$need' is missing; run scripts/install-deps.sh windows"
done
host_qt=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) || die "qt6-base-dev is not installed"
[[ "$host_qt" == "$qt_version"+* || "$host_qt" == "$qt_version"-* ]] ||
    die "the host Qt is $host_qt; this build needs the host tools of Qt $qt_version"

# shellcheck source=scripts/windows-build-steps.sh
. "$(dirname "$0")/windows-build-steps.sh"
begin_cached_build qt
started=$(date +%s)

# --- Debian's qtbase source ---------------------------------------------------
say "fetching Debian's qtbase source ($host_qt) into $work"
# The same Debian revision as the host Qt when the archive still has it.
src=$(debian_source qt6-base "$host_qt" "$work" "$log") || die "apt-get source qt6-base failed"
[ -f "$src/CMakeLists.txt" ] || die "no qt6-base-$qt_version source folder after apt-get source"

# --- Configure, build, install --------------------------------------------------
say "configuring (log: $log)"
cmake -G Ninja -S "$src" -B "$work/build" \
    -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}" >>"$log" 2>&1 ||
    die "configure failed"
say "building with $jobs jobs"
cmake --build "$work/build" --parallel "$jobs" >>"$log" 2>&1 || die "build failed"
# Installed under the final prefix name (which Qt writes into its scripts),
# into the staging folder, which becomes the cache folder only when complete.
say "installing"
cmake --install "$work/build" --prefix "$staging" >>"$log" 2>&1 || die "install failed"

# The program ships these beside its .exe, so keep them stripped here.
cp "${runtime_dlls[@]}" "$staging/bin/"
find "$staging" -name '*.dll' -type f -exec "$target-strip" --strip-unneeded {} + >>"$log" 2>&1 ||
    die "stripping the DLLs failed"

for need in bin/Qt6Core.dll bin/Qt6Gui.dll bin/Qt6Widgets.dll bin/Qt6Test.dll bin/Qt6PrintSupport.dll \
    plugins/platforms/qwindows.dll plugins/platforms/qoffscreen.dll \
    plugins/styles/qwindowsvistastyle.dll lib/cmake/Qt6/Qt6Config.cmake; do
    [ -f "$staging/$need" ] || die "the build did not install $need"
done

mv "$log" "$staging/build.log"
{
    echo "Qt $qt_version for $target, from Debian qt6-base $host_qt"
    echo "built $(date -u +%Y-%m-%dT%H:%M:%SZ) in $(($(date +%s) - started)) s by build-windows-qt.sh $script_version"
    printf '%s\n' "${qt_options[@]}"
} >"$staging/.kvirqel-complete"
mv -T "$staging" "$prefix"
say "done in $(($(date +%s) - started)) s: $(du -sh "$prefix" | cut -f1) in $prefix"
echo "$prefix"
