# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -P no_fault_hook.cmake NM CONTROL PROGRAM...
# The tests' fault injection (FileSystemFaults) is in no program that ships:
# the symbols of every PROGRAM, as NM lists them, never name it. CONTROL is a
# test that links it, whose listing must name it, so that a listing that finds
# nothing (a stripped file, an nm that cannot read it) never passes for a
# clean program.
set(nm "${CMAKE_ARGV3}")
set(control "${CMAKE_ARGV4}")
set(hook "FileSystemFaults")

function(symbols_of file result)
    execute_process(COMMAND "${nm}" "${file}" RESULT_VARIABLE status OUTPUT_VARIABLE listing
        ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${nm} could not list the symbols of ${file}: ${errors}")
    endif()
    set(${result} "${listing}" PARENT_SCOPE)
endfunction()

symbols_of("${control}" listing)
string(FIND "${listing}" "${hook}" found)
if(found EQUAL -1)
    message(FATAL_ERROR "${hook} not found among the symbols of ${control}, which links it: "
        "the listing cannot tell a program with it from one without")
endif()

set(offenders "")
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(index RANGE 5 ${last})
    set(program "${CMAKE_ARGV${index}}")
    symbols_of("${program}" listing)
    string(FIND "${listing}" "${hook}" found)
    if(NOT found EQUAL -1)
        list(APPEND offenders "${program}")
    endif()
endforeach()
if(offenders)
    list(JOIN offenders "\n" report)
    message(FATAL_ERROR "the tests' fault injection is in a program that ships:\n${report}")
endif()
