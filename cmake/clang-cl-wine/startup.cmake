# startup.cmake - run by each project() of a build with clang-cl-wine.cmake:
# the modules' start-up code (startup/) as one static library, linked by
# every target created after it. Only the entry point a module uses is
# pulled in: _DllMainCRTStartup for a DLL, and for a program the one of the
# main function it defines (mainCRTStartup, wmainCRTStartup,
# WinMainCRTStartup, wWinMainCRTStartup).

get_property(_zn_languages GLOBAL PROPERTY ENABLED_LANGUAGES)
get_property(_zn_in_try_compile GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT _zn_in_try_compile AND "CXX" IN_LIST _zn_languages AND NOT TARGET zn_msvc_startup)
  file(GLOB _zn_startup_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/startup/*.cpp)
  add_library(zn_msvc_startup STATIC ${_zn_startup_sources})
  set_target_properties(zn_msvc_startup PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON)
  set_target_properties(zn_msvc_startup PROPERTIES EXCLUDE_FROM_ALL ON)
  # As Visual C++'s runtime libraries are built: no stack cookie in the code
  # that sets the cookie, no guarded statics in the code that guards them;
  # Control Flow Guard's table of the start-up code's call targets, for the
  # modules linked with /guard:cf.
  target_compile_options(zn_msvc_startup PRIVATE /GS- /Zc:threadSafeInit- /guard:cf,nochecks)
  # Build-tree only: an installed package names no start-up code, which its
  # consumer links from its own toolchain.
  link_libraries($<BUILD_INTERFACE:zn_msvc_startup>)
endif()

# The runtime DLLs' import libraries, last on every link line (ucrtbase.lib
# without Wine's own start-up objects: clang-cl-wine.cmake). vcruntime140
# comes first, since Wine's ucrtbase.dll also exports the C++ support that
# modules built with Visual C++ bind from vcruntime140.dll; msvcp140.dll
# comes through the STL's own request for msvcprt.lib. A DLL appears among a
# module's imports only when the module uses it.
if(NOT _zn_in_try_compile AND NOT CMAKE_CXX_STANDARD_LIBRARIES MATCHES "ucrtbase")
  foreach(language C CXX)
    string(APPEND CMAKE_${language}_STANDARD_LIBRARIES " vcruntime140.lib ucrtbase.lib")
  endforeach()
endif()
