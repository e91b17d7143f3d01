# consumer_test.cmake - installs the build and builds and runs a consumer against the installed package.
#
# Run as "cmake -P" by CTest with:
#   BUILD_DIR   the library's build tree, already built
#   WORK_DIR    a folder of this test's own (emptied first)
#   SOURCE_DIR  tests/package
#   GENERATOR, TOOLCHAIN (may be empty), CXX_FLAGS (the build's sanitizers),
#   EMULATOR (wine-run for the DLL, else empty), VERSION (the project's)

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/install")
set(ENV{XDG_CONFIG_HOME} "${WORK_DIR}/home")  # no settings file of the developer's

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

function(expect output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in:\n${output}")
  endif()
endfunction()

run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")

if(EMULATOR)
  set(installed bin/znutils.dll lib/libznutils.dll.a bin/zninfo.exe)
else()
  set(installed lib/libznutils.so bin/zninfo)
endif()
foreach(file include/znutils.h lib/cmake/znutils/znutilsConfig.cmake
             lib/cmake/znutils/znutilsConfigVersion.cmake ${installed})
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "the install tree lacks ${file}")
  endif()
endforeach()

set(configure "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/consumer" -B "${WORK_DIR}/build"
    -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${prefix}"
    "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}")
if(TOOLCHAIN)
  # The toolchain confines find_package to the mingw root, so the package is
  # named by its folder; and the consumer, like the DLL, needs no runtime DLLs.
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
       "-Dznutils_DIR=${prefix}/lib/cmake/znutils"
       "-DCMAKE_EXE_LINKER_FLAGS=-static -static-libgcc -static-libstdc++")
endif()
run("configuring the consumer" ${configure})
run("building the consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/build")

run("the consumer" ${EMULATOR} "${WORK_DIR}/build/consumer${SUFFIX}")
expect("${output}" "cardType=3\n")
expect("${output}" "glVersion=4.6\n")
expect("${output}" "field32a=60\n")
expect("${output}" "scratch=1920000\n")
if(EMULATOR)
  expect("${output}" "dllFileVersion=${VERSION}.0\n")
endif()

# The installed tool runs from the install tree, with the installed library.
run("the installed zninfo" ${EMULATOR} "${prefix}/bin/zninfo${SUFFIX}" gpu "AMD Radeon" x "4.1")
expect("${output}" "GRAPH_CARD_AMD")
expect("${output}" "4.1")
if(EMULATOR)
  run("the installed zninfo" ${EMULATOR} "${prefix}/bin/zninfo${SUFFIX}")
  expect("${output}" "install\\bin\\znutils.dll")
else()
  run("the installed zninfo" "${prefix}/bin/zninfo" --json)
  expect("${output}" "\"library\": \"${prefix}/")
endif()
message(STATUS "consumer built and run against ${prefix}")
