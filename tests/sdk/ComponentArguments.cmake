cmake_minimum_required(VERSION 3.25)
# auwrap_add_component refuses, at configure time and by name, arguments that would make a
# component no host can register. Each case runs in a cmake process of its own, since a
# refusal ends the process.
if(DEFINED CASE_ARGUMENTS)
    include(${SDK_CMAKE_DIR}/AUWrapComponent.cmake)
    auwrap_add_component(Case ${CASE_ARGUMENTS})
    return()
endif()

set(sound SOURCES a.cpp NAME "Maker: Case" TYPE aufx SUBTYPE Case MANUFACTURER Mkrs
          VERSION 1.0.0 FACTORY CaseFactory)
# Each case: the argument replaced, its new value, and what the refusal says.
set(cases
    "MANUFACTURER|Mkr|MANUFACTURER \"Mkr\" is not a four-character code"
    "SUBTYPE|Case1|SUBTYPE \"Case1\" is not a four-character code"
    "TYPE|au\tx|TYPE \"au\tx\" is not a four-character code"
    "FACTORY|2Factory|FACTORY \"2Factory\" is not a C identifier"
    "FACTORY|My-Factory|FACTORY \"My-Factory\" is not a C identifier"
    "VERSION|1.x|VERSION \"1.x\" is not major[.minor[.patch]]"
    "VERSION|1.256.0|VERSION \"1.256.0\" is out of range"
    "NAME||NAME is missing")
set(failures 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 key)
    list(GET parts 1 value)
    list(GET parts 2 expected)
    set(arguments ${sound})
    list(FIND arguments ${key} at)
    math(EXPR at "${at} + 1")
    list(REMOVE_AT arguments ${at})
    list(INSERT arguments ${at} "${value}")
    execute_process(COMMAND ${CMAKE_COMMAND} -D SDK_CMAKE_DIR=${SDK_CMAKE_DIR}
                            "-DCASE_ARGUMENTS=${arguments}" -P ${CMAKE_CURRENT_LIST_FILE}
                    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
    string(REPLACE "\n" " " error "${error}")
    string(REGEX REPLACE " +" " " error "${error}")
    string(FIND "${error}" "${expected}" found)
    if(result EQUAL 0 OR found EQUAL -1)
        message(SEND_ERROR "${key} ${value}: expected a refusal saying '${expected}', got: ${error}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) not refused as they should be")
endif()
