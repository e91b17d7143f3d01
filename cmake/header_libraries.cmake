# header_libraries.cmake - nlohmann/json and CLI11 for zninfo, its tests and its fuzz target.
#
# Both are header-only and installed by Debian into /usr/include, which the
# mingw cross build must not search: it would pick up Linux's C headers. So
# the two libraries' folders are copied into a folder of their own in the
# build tree, and the target zn_header_libraries puts only that folder on the
# include path, natively and for the mingw build alike.

include_guard(GLOBAL)

set(ZN_SYSTEM_INCLUDE_DIR /usr/include CACHE PATH "Where nlohmann/json.hpp and CLI/CLI.hpp are")
set(ZN_HEADER_LIBRARIES_DIR ${CMAKE_BINARY_DIR}/header-libraries)
foreach(header nlohmann/json.hpp CLI/CLI.hpp)
  if(NOT EXISTS ${ZN_SYSTEM_INCLUDE_DIR}/${header})
    message(FATAL_ERROR "${ZN_SYSTEM_INCLUDE_DIR}/${header} is missing: "
                        "scripts/install-deps.sh installs nlohmann-json3-dev and libcli11-dev")
  endif()
endforeach()
file(COPY ${ZN_SYSTEM_INCLUDE_DIR}/nlohmann ${ZN_SYSTEM_INCLUDE_DIR}/CLI
     DESTINATION ${ZN_HEADER_LIBRARIES_DIR})

add_library(zn_header_libraries INTERFACE)
target_include_directories(zn_header_libraries SYSTEM INTERFACE ${ZN_HEADER_LIBRARIES_DIR})
