# consumer_test.cmake - installs the build and builds and runs a consumer against the installed package.
#
# Run as "cmake -P" by CTest with:
#   BUILD_DIR   the library's build tree, already built (release, or the DLL)
#   WORK_DIR    a folder of this test's own (emptied first)
#   SOURCE_DIR  tests/package
#   GENERATOR, TOOLCHAIN (may be empty), EMULATOR (wine-run for the DLL, else
#   empty), WINEPREFIX (its prefix), VERSION (the project's), OBJDUMP (the
#   target's), STL_DIR (the Microsoft STL's headers, for the MSVC ABI),
#   PACKAGES (set: build and unpack the packages instead)
#
# The build is installed as README says, stripped. The consumer is built as a
# module's developer builds it from docs/modules.md: no flags but the
# package's and the page's, once through find_package and, on Linux, once
# through pkg-config with the rpath that README gives, so that it starts
# without LD_LIBRARY_PATH. Each build runs and must write its log line; a
# mingw-w64 consumer must import none of the GNU runtimes' DLLs, which no
# Windows machine has.

file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/install")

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

# A maker folder of the test's own, with logging on.
if(EMULATOR)
  file(GLOB appdata "${WINEPREFIX}/drive_c/users/*/AppData/Roaming")
  list(GET appdata 0 appdata)
else()
  set(appdata "${WORK_DIR}/home")
  set(ENV{XDG_CONFIG_HOME} "${appdata}")
endif()
set(maker "${appdata}/Tessarin2")
file(REMOVE_RECURSE "${maker}")
file(WRITE "${maker}/debug.txt" "gpu.info\n")
set(ENV{zn_index} package)
set(log "${maker}/gpu_bug/gpu-package.txt")

# Runs a consumer and checks what it printed and logged.
function(run_consumer what program)
  file(REMOVE "${log}")
  run("${what}" ${EMULATOR} "${program}")
  expect("${output}" "cardType=3\n")
  expect("${output}" "glVersion=4.6\n")
  expect("${output}" "field32a=60\n")
  expect("${output}" "scratch=1920000\n")
  if(EMULATOR)
    expect("${output}" "dllFileVersion=${VERSION}.0\n")
  endif()
  # Compared as hex: file(READ) as text drops the CR of the line end.
  file(READ "${log}" logged HEX)
  string(HEX "consumer  logged by the consumer 42\r\n" line)
  expect("${logged}" "${line}")
endfunction()

if(PACKAGES)
  # The packages of "--target package" instead of an install: unpacked into
  # a throw-away root, as dpkg or a person unzipping would lay them out.
  run("making the packages" "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target package)
  file(GLOB packages "${BUILD_DIR}/packages/*.deb" "${BUILD_DIR}/packages/*.ddeb"
                     "${BUILD_DIR}/packages/*.zip")
  list(FILTER packages EXCLUDE REGEX "-symbols[.]zip$")
  if(NOT packages)
    message(FATAL_ERROR "no packages in ${BUILD_DIR}/packages")
  endif()
  set(root "${WORK_DIR}/root")
  file(MAKE_DIRECTORY "${root}")
  foreach(package ${packages})
    if(package MATCHES "[.]d?deb$")
      run("dpkg -x ${package}" dpkg -x "${package}" "${root}")
      set(prefix "${root}/usr")
    else()
      run("unpacking ${package}" "${CMAKE_COMMAND}" -E chdir "${root}" "${CMAKE_COMMAND}" -E tar xf "${package}")
      set(prefix "${root}")
    endif()
  endforeach()
  if(packages MATCHES "[.]deb")
    # Debian's checks of the packages, the debug symbols' too: no error and
    # no warning.
    run("lintian" lintian --tag-display-limit 0 --fail-on error,warning ${packages})
    if(output MATCHES "(^|\n)[EW]: ")
      message(FATAL_ERROR "lintian finds errors or warnings:\n${output}")
    endif()
    message(STATUS "lintian:\n${output}")
  endif()
else()
  run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" --strip)
endif()

if(MSVC_ABI)
  set(installed bin/znutils.dll lib/znutils.lib bin/zninfo.exe)
elseif(EMULATOR)
  set(installed bin/znutils.dll lib/libznutils.dll.a bin/zninfo.exe)
else()
  set(installed lib/libznutils.so bin/zninfo)
endif()
foreach(file include/znutils.h lib/cmake/znutils/znutilsConfig.cmake
             lib/cmake/znutils/znutilsConfigVersion.cmake lib/pkgconfig/znutils.pc ${installed})
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "the install tree lacks ${file}")
  endif()
endforeach()
# Stripped: debug info makes the windows preset's DLL about 7 times and its
# zninfo.exe about 20 times as large, and even a Release build keeps the
# symbol table and what the static runtimes bring.
foreach(file ${installed})
  if(file MATCHES "\\.(a|lib)$")
    continue()
  endif()
  run("${OBJDUMP} -h -t" "${OBJDUMP}" -h -t "${prefix}/${file}")
  string(REGEX MATCH "[.]debug_[a-z_]+" section "${output}")
  if(section)
    message(FATAL_ERROR "the installed ${file} keeps its debug info (${section})")
  endif()
  expect("${output}" "SYMBOL TABLE:\nno symbols")
endforeach()

# --- find_package -----------------------------------------------------------
set(configure "${CMAKE_COMMAND}" -S "${SOURCE_DIR}/consumer" -B "${WORK_DIR}/build"
    -G "${GENERATOR}" -DCMAKE_BUILD_TYPE=Release "-DCMAKE_PREFIX_PATH=${prefix}")
# As docs/modules.md tells a module's developer to configure it, and
# nothing else: the toolchain file and the install prefix; with the mingw
# toolchain, which confines find_package to the mingw root, the package's
# folder instead. What the consumer links beyond that is in its own
# CMakeLists.txt, as the page shows it.
if(TOOLCHAIN AND MSVC_ABI)
  # The STL's headers where this build found them, which need not be the
  # toolchain's default place.
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}" "-DZN_MSVC_STL_DIR=${STL_DIR}")
elseif(TOOLCHAIN)
  list(APPEND configure "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
       "-Dznutils_DIR=${prefix}/lib/cmake/znutils")
endif()
run("configuring the consumer" ${configure})
run("building the consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/build")
if(EMULATOR AND NOT MSVC_ABI)
  run("${OBJDUMP} -p" "${OBJDUMP}" -p "${WORK_DIR}/build/consumer${SUFFIX}")
  string(REGEX MATCH "DLL Name: lib(stdc[+][+]|gcc_s|winpthread)[^\n]*" runtime "${output}")
  if(runtime)
    message(FATAL_ERROR "the consumer needs a DLL of the GNU runtimes (${runtime})")
  endif()
endif()
run_consumer("the consumer" "${WORK_DIR}/build/consumer${SUFFIX}")

# --- pkg-config ---------------------------------------------------------------
if(NOT EMULATOR)
  set(ENV{PKG_CONFIG_PATH} "${prefix}/lib/pkgconfig")
  run("pkg-config" pkg-config --cflags --libs znutils)
  separate_arguments(flags UNIX_COMMAND "${output}")
  # The loader is told where the library lies, as README says: an rpath.
  run("pkg-config --variable=libdir" pkg-config --variable=libdir znutils)
  string(STRIP "${output}" libdir)
  run("building the pkg-config consumer" c++ -std=c++17 "${SOURCE_DIR}/consumer/main.cpp"
      ${flags} "-Wl,-rpath,${libdir}" -o "${WORK_DIR}/consumer-pkg-config")
  unset(ENV{LD_LIBRARY_PATH})
  run_consumer("the pkg-config consumer" "${WORK_DIR}/consumer-pkg-config")
endif()

# The installed tool runs from the install tree, with the installed library.
run("the installed zninfo" ${EMULATOR} "${prefix}/bin/zninfo${SUFFIX}" gpu "AMD Radeon" x "4.1")
expect("${output}" "GRAPH_CARD_AMD")
expect("${output}" "4.1")
if(EMULATOR)
  run("the installed zninfo" ${EMULATOR} "${prefix}/bin/zninfo${SUFFIX}")
  get_filename_component(leaf "${prefix}" NAME)
  expect("${output}" "${leaf}\\bin\\znutils.dll")
else()
  run("the installed zninfo" "${prefix}/bin/zninfo" --json)
  expect("${output}" "\"library\": \"${prefix}/lib/libznutils.so.1\"")
endif()
file(REMOVE_RECURSE "${maker}")
message(STATUS "consumer built and run against ${prefix}")
