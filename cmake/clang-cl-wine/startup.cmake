# startup.cmake - run by each project() of a build with clang-cl-wine.cmake:
# the modules' start-up code (startup/) as one static library, linked by
# every target created after it. Only the entry point a module uses is
# pulled in: _DllMainCRTStartup for a DLL, mainCRTStartup for a program.

get_property(_zn_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
get_property(_zn_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _zn_in_try_compile AND "CXX" IN_LIST _zn_languages AND NOT TARGET zn_msvc_startup)
  file(GLOB _zn_startup_sources ${CMAKE_CURRENT_LIST_DIR}/startup/*.cpp)
  add_library(zn_msvc_startup STATIC ${_zn_startup_sources})
  # Its own code needs no stack probe beyond what it defines.
  set_target_properties(zn_msvc_startup PROPERTIES EXCLUDE_FROM_ALL ON)
  # Build-tree only: an installed package names no start-up code, which its
  # consumer links from its own toolchain.
  link_libraries($<BUILD_INTERFACE:zn_msvc_startup>)
endif()
