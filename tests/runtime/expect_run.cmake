# expect_run.cmake - runs a program (under Wine) and checks its exit status
# and output; with RUNS=2, runs it twice and wants the two outputs to differ.
# usage: cmake "-DRUN=<wine-run>;<program>;<args...>" -DOUTPUT=<regex>
#              [-DCODE=<exit status, 0>] [-DRUNS=2] [-DENVIRONMENT=NAME=VALUE]
#              -P expect_run.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT DEFINED CODE)
  set(CODE 0)
endif()
if(NOT DEFINED RUNS)
  set(RUNS 1)
endif()
if(DEFINED ENVIRONMENT)
  string(REGEX MATCH "^[^=]+" name "${ENVIRONMENT}")
  string(REGEX REPLACE "^[^=]+=" "" value "${ENVIRONMENT}")
  set(ENV{${name}} "${value}")
endif()
set(outputs)
foreach(run RANGE 1 ${RUNS})
  execute_process(COMMAND ${RUN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  string(REPLACE "\r" "" output "${output}")
  message(STATUS "run ${run}: status ${status}\n${output}${errors}")
  if(NOT status STREQUAL "${CODE}")
    message(FATAL_ERROR "exit status ${status}, expected ${CODE}")
  endif()
  if(NOT output MATCHES "${OUTPUT}")
    message(FATAL_ERROR "the output does not match: ${OUTPUT}")
  endif()
  if(output IN_LIST outputs)
    message(FATAL_ERROR "two runs printed the same: ${output}")
  endif()
  list(APPEND outputs "${output}")
endforeach()
