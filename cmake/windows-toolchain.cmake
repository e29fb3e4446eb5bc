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

# The libraries cross-built from Debian's sources into the same cache as Qt:
# each from its variable when given (cache or environment), else where its
# script keeps it (which is there only once its build is complete).
macro(kvir_windows_library var script description)
  if(NOT ${var})
    if(DEFINED ENV{${var}} AND NOT "$ENV{${var}}" STREQUAL "")
      set(_kvir_library "$ENV{${var}}")
    else()
      execute_process(
        COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/${script}" --print-path
        OUTPUT_VARIABLE _kvir_library
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    set(${var} "${_kvir_library}" CACHE PATH "${description}, as installed by scripts/${script}")
  endif()
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${var})
  if(IS_DIRECTORY "${${var}}")
    list(APPEND CMAKE_PREFIX_PATH "${${var}}")
  elseif(NOT _kvir_in_try_compile)
    get_property(_kvir_warned GLOBAL PROPERTY KVIR_${var}_WARNED)
    if(NOT _kvir_warned)
      set_property(GLOBAL PROPERTY KVIR_${var}_WARNED TRUE)
      message(WARNING "No ${description} in '${${var}}': run `make windows-qt` first")
    endif()
  endif()
endmacro()

# libxlsxwriter for the .xlsx export; without it the build goes on without
# the export.
kvir_windows_library(XLSXWRITER_ROOT build-windows-xlsxwriter.sh "libxlsxwriter for Windows")
# libsodium (static) and libpq (a DLL, with OpenSSL's two DLLs for its TLS),
# which the build needs.
kvir_windows_library(SODIUM_ROOT build-windows-sodium.sh "libsodium for Windows")
kvir_windows_library(PostgreSQL_ROOT build-windows-libpq.sh "libpq for Windows")
kvir_windows_library(KVIR_WINDOWS_OPENSSL build-windows-openssl.sh "OpenSSL for Windows")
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
