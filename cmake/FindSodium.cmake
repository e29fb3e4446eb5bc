# SPDX-License-Identifier: GPL-3.0-or-later
# Finds libsodium, the C library that seals the answers, and defines the
# imported target Sodium::Sodium.
#
# Looked for, in order: under SODIUM_ROOT (a CMake or environment variable:
# the prefix of a copy built apart, such as the Windows one that
# scripts/build-windows-sodium.sh makes), in CMAKE_PREFIX_PATH and
# CMAKE_FIND_ROOT_PATH as usual, and where pkg-config's libsodium.pc points
# (Debian's libsodium-dev). On Windows a static libsodium wants SODIUM_STATIC
# defined wherever sodium.h is included, or its functions are taken for
# imports from a DLL; the target defines it.
include(FindPackageHandleStandardArgs)

set(_sodium_hints)
foreach(_root IN ITEMS "${SODIUM_ROOT}" "$ENV{SODIUM_ROOT}")
    if(_root)
        list(APPEND _sodium_hints "${_root}")
    endif()
endforeach()

find_package(PkgConfig QUIET)
# The build machine's pkg-config knows only its own libraries, never a cross
# build's.
if(PKG_CONFIG_FOUND AND NOT _sodium_hints AND NOT CMAKE_CROSSCOMPILING)
    pkg_check_modules(PC_SODIUM QUIET libsodium)
endif()

find_path(Sodium_INCLUDE_DIR sodium.h
    HINTS ${_sodium_hints} ${PC_SODIUM_INCLUDE_DIRS}
    PATH_SUFFIXES include)
find_library(Sodium_LIBRARY NAMES sodium libsodium
    HINTS ${_sodium_hints} ${PC_SODIUM_LIBRARY_DIRS}
    PATH_SUFFIXES lib lib64)

if(Sodium_INCLUDE_DIR AND EXISTS "${Sodium_INCLUDE_DIR}/sodium/version.h")
    file(STRINGS "${Sodium_INCLUDE_DIR}/sodium/version.h" _sodium_version_line
        REGEX "^#define SODIUM_VERSION_STRING \"[0-9.]+\"")
    string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" Sodium_VERSION "${_sodium_version_line}")
endif()

find_package_handle_standard_args(Sodium
    REQUIRED_VARS Sodium_LIBRARY Sodium_INCLUDE_DIR
    VERSION_VAR Sodium_VERSION)

if(Sodium_FOUND AND NOT TARGET Sodium::Sodium)
    add_library(Sodium::Sodium UNKNOWN IMPORTED)
    set_target_properties(Sodium::Sodium PROPERTIES
        IMPORTED_LOCATION "${Sodium_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${Sodium_INCLUDE_DIR}")
    if(WIN32 AND Sodium_LIBRARY MATCHES "\\.a$" AND NOT Sodium_LIBRARY MATCHES "\\.dll\\.a$")
        set_target_properties(Sodium::Sodium PROPERTIES INTERFACE_COMPILE_DEFINITIONS SODIUM_STATIC)
    endif()
endif()

mark_as_advanced(Sodium_INCLUDE_DIR Sodium_LIBRARY)
