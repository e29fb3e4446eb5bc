# SPDX-License-Identifier: GPL-3.0-or-later
# Finds libxlsxwriter, the C library that writes the .xlsx export, and defines
# the imported target XlsxWriter::XlsxWriter.
#
# Looked for, in order: under XLSXWRITER_ROOT (a CMake or environment
# variable: the prefix of a copy built apart, such as the Windows one that
# scripts/build-windows-xlsxwriter.sh makes), in
# CMAKE_PREFIX_PATH and CMAKE_FIND_ROOT_PATH as usual, and where pkg-config's
# xlsxwriter.pc points (Debian's libxlsxwriter-dev). A static libxlsxwriter
# needs zlib after it, and minizip where it was built against the system's.
include(FindPackageHandleStandardArgs)

set(_xlsxwriter_hints)
foreach(_root IN ITEMS "${XLSXWRITER_ROOT}" "$ENV{XLSXWRITER_ROOT}")
    if(_root)
        list(APPEND _xlsxwriter_hints "${_root}")
    endif()
endforeach()

find_package(PkgConfig QUIET)
# The build machine's pkg-config knows only its own libraries, never a cross
# build's.
if(PKG_CONFIG_FOUND AND NOT _xlsxwriter_hints AND NOT CMAKE_CROSSCOMPILING)
    pkg_check_modules(PC_XLSXWRITER QUIET xlsxwriter)
endif()

find_path(XlsxWriter_INCLUDE_DIR xlsxwriter.h
    HINTS ${_xlsxwriter_hints} ${PC_XLSXWRITER_INCLUDE_DIRS}
    PATH_SUFFIXES include)
find_library(XlsxWriter_LIBRARY NAMES xlsxwriter libxlsxwriter
    HINTS ${_xlsxwriter_hints} ${PC_XLSXWRITER_LIBRARY_DIRS}
    PATH_SUFFIXES lib lib64)

if(XlsxWriter_INCLUDE_DIR AND EXISTS "${XlsxWriter_INCLUDE_DIR}/xlsxwriter.h")
    file(STRINGS "${XlsxWriter_INCLUDE_DIR}/xlsxwriter.h" _xlsxwriter_version_line
        REGEX "^#define LXW_VERSION \"[0-9.]+\"")
    string(REGEX REPLACE ".*\"([0-9.]+)\".*" "\\1" XlsxWriter_VERSION "${_xlsxwriter_version_line}")
endif()

find_package_handle_standard_args(XlsxWriter
    REQUIRED_VARS XlsxWriter_LIBRARY XlsxWriter_INCLUDE_DIR
    VERSION_VAR XlsxWriter_VERSION)

if(XlsxWriter_FOUND AND NOT TARGET XlsxWriter::XlsxWriter)
    add_library(XlsxWriter::XlsxWriter UNKNOWN IMPORTED)
    set_target_properties(XlsxWriter::XlsxWriter PROPERTIES
        IMPORTED_LOCATION "${XlsxWriter_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${XlsxWriter_INCLUDE_DIR}")
    if(XlsxWriter_LIBRARY MATCHES "\\${CMAKE_STATIC_LIBRARY_SUFFIX}$")
        # A static library goes with a static zlib (on Windows there is then
        # no zlib DLL to ship).
        set(ZLIB_USE_STATIC_LIBS ON)
        find_package(ZLIB REQUIRED)
        find_library(XlsxWriter_MINIZIP_LIBRARY NAMES minizip
            HINTS ${_xlsxwriter_hints} PATH_SUFFIXES lib lib64)
        set(_xlsxwriter_deps ZLIB::ZLIB)
        if(XlsxWriter_MINIZIP_LIBRARY)
            list(PREPEND _xlsxwriter_deps "${XlsxWriter_MINIZIP_LIBRARY}")
        endif()
        set_target_properties(XlsxWriter::XlsxWriter PROPERTIES
            INTERFACE_LINK_LIBRARIES "${_xlsxwriter_deps}")
    endif()
endif()

mark_as_advanced(XlsxWriter_INCLUDE_DIR XlsxWriter_LIBRARY XlsxWriter_MINIZIP_LIBRARY)
