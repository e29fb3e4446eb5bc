# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -P licence_headers.cmake ROOT FOLDER...
# Every source file states its licence in its first lines, so that a file
# copied out of the tree still says under which terms it may be used.
math(EXPR last "${CMAKE_ARGC} - 1")
set(root "${CMAKE_ARGV3}")
set(missing "")
foreach(index RANGE 4 ${last})
    file(GLOB_RECURSE sources "${root}/${CMAKE_ARGV${index}}/*.h" "${root}/${CMAKE_ARGV${index}}/*.cpp"
        "${root}/${CMAKE_ARGV${index}}/*.h.in" "${root}/${CMAKE_ARGV${index}}/*.sh"
        "${root}/${CMAKE_ARGV${index}}/*.cmake" "${root}/${CMAKE_ARGV${index}}/CMakeLists.txt")
    foreach(source IN LISTS sources)
        file(STRINGS "${source}" head LIMIT_COUNT 3)
        if(NOT head MATCHES "SPDX-License-Identifier: GPL-3.0-or-later")
            file(RELATIVE_PATH shown "${root}" "${source}")
            list(APPEND missing "${shown}")
        endif()
    endforeach()
endforeach()
if(missing)
    list(JOIN missing "\n" report)
    message(FATAL_ERROR "no SPDX-License-Identifier line at the top of:\n${report}")
endif()
