# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's MinGW-w64 (posix threads,
# which std::thread and Qt need) against the Qt that
# scripts/build-windows-qt.sh builds. Used by the `windows` preset.
#
# The Qt folder comes from the cache variable KVIR_WINDOWS_QT, else from the
# environment variable of that name (the Makefile sets it), else from the
# build script's own answer for where its cache folder is.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(KVIR_WINDOWS_TARGET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KVIR_WINDOWS_TARGET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KVIR_WINDOWS_TARGET}-g++-posix)
set(CMAKE_RC_COMPILER ${KVIR_WINDOWS_TARGET}-windres)
# CMake cannot guess the binutils prefix from a compiler name ending in -posix.
set(CMAKE_AR /usr/bin/${KVIR_WINDOWS_TARGET}-ar)
set(CMAKE_RANLIB /usr/bin/${KVIR_WINDOWS_TARGET}-ranlib)
set(CMAKE_STRIP /usr/bin/${KVIR_WINDOWS_TARGET}-strip)

if(NOT KVIR_WINDOWS_QT)
  if(DEFINED ENV{KVIR_WINDOWS_QT} AND NOT "$ENV{KVIR_WINDOWS_QT}" STREQUAL "")
    set(_kvir_qt "$ENV{KVIR_WINDOWS_QT}")
  else()
    execute_process(
      COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-qt.sh" --print-path
      OUTPUT_VARIABLE _kvir_qt
      OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(KVIR_WINDOWS_QT "${_kvir_qt}"
      CACHE PATH "Qt for Windows, as installed by scripts/build-windows-qt.sh")
endif()
# try_compile projects read this file again; hand them the same Qt.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KVIR_WINDOWS_QT)

# CMake reads this file several times per configure; say it once, and not
# from the compiler checks.
get_property(_kvir_warned GLOBAL PROPERTY KVIR_WINDOWS_QT_WARNED)
get_property(_kvir_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT EXISTS "${KVIR_WINDOWS_QT}/lib/cmake/Qt6/Qt6Config.cmake" AND NOT _kvir_warned
   AND NOT _kvir_in_try_compile)
  set_property(GLOBAL PROPERTY KVIR_WINDOWS_QT_WARNED TRUE)
  message(WARNING "No Qt for Windows in '${KVIR_WINDOWS_QT}': run `make windows-qt` first")
endif()

list(APPEND CMAKE_PREFIX_PATH "${KVIR_WINDOWS_QT}")

# libxlsxwriter for the .xlsx export, as scripts/build-windows-xlsxwriter.sh
# builds it: from the variable XLSXWRITER_ROOT when given, else where that
# script keeps it. Without it the build goes on without the .xlsx export.
if(NOT XLSXWRITER_ROOT)
  if(DEFINED ENV{XLSXWRITER_ROOT} AND NOT "$ENV{XLSXWRITER_ROOT}" STREQUAL "")
    set(_kvir_xlsxwriter "$ENV{XLSXWRITER_ROOT}")
  else()
    execute_process(
      COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-windows-xlsxwriter.sh" --print-path
      OUTPUT_VARIABLE _kvir_xlsxwriter
      OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(XLSXWRITER_ROOT "${_kvir_xlsxwriter}"
      CACHE PATH "libxlsxwriter for Windows, as installed by scripts/build-windows-xlsxwriter.sh")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES XLSXWRITER_ROOT)
if(EXISTS "${XLSXWRITER_ROOT}/lib/libxlsxwriter.a")
  list(APPEND CMAKE_PREFIX_PATH "${XLSXWRITER_ROOT}")
endif()
# Headers and libraries only from the MinGW tree and Qt; programs (moc, rcc,
# uic) from the host. Without the prefix path in the find root,
# find_package(Qt6) finds nothing.
set(CMAKE_FIND_ROOT_PATH /usr/${KVIR_WINDOWS_TARGET} ${CMAKE_PREFIX_PATH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest and add_custom_command run the .exe files through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
