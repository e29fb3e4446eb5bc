# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -P qt_core_only.cmake FOLDER...
# Fails when a source in the folders includes a header of a Qt module other than
# Qt Core by its module path ("QtWidgets/QWidget"), which Qt's shared include
# root would otherwise let through. Unprefixed GUI headers are caught at build
# time by assessment/QtCoreOnly.cpp.
set(offenders "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 3 ${last})
    set(folder "${CMAKE_ARGV${index}}")
    file(GLOB_RECURSE sources "${folder}/*.h" "${folder}/*.cpp")
    if(NOT sources)
        message(FATAL_ERROR "no sources found in ${folder}")
    endif()
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]Qt[A-Za-z]+/")
        foreach(line IN LISTS includes)
            if(NOT line MATCHES "[<\"]QtCore/")
                list(APPEND offenders "${source}: ${line}")
            endif()
        endforeach()
    endforeach()
endforeach()
if(offenders)
    list(JOIN offenders "\n" report)
    message(FATAL_ERROR "headers beyond Qt Core included:\n${report}")
endif()
