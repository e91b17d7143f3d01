# clang-cl-wine.cmake - the MSVC-ABI flavour of the DLL, built on Linux.
#
# clang in MSVC mode (cl's command line, the Microsoft C++ ABI), lld-link,
# Wine's UCRT and Windows headers with its PE import libraries, and the
# Microsoft STL's headers: modules built with Visual C++ bind the result by
# the same decorated names, lay its records out alike and share its C and
# C++ runtimes (ucrtbase, vcruntime140, msvcp140). (cl.exe and Visual
# Studio are not built with here; compiler.h keeps their spellings.)
#
# What Visual C++'s own headers and static runtime libraries would add lives
# beside this file, in clang-cl-wine/: a few headers that Wine's lack
# (include/) and the modules' start-up code (startup/), which every target
# of a project built with this toolchain links.
#
#   ZN_MSVC_STL_DIR  the STL's "inc" folder (default: beside the checkout,
#                    ../shared/toolchains/msvc-stl/stl/inc)
#   ZN_WINE_INCLUDE_DIR, ZN_WINE_PE_LIB_DIR  Wine's headers and PE libraries

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ZN_CLANG_CL_WINE_DIR ${CMAKE_CURRENT_LIST_DIR}/clang-cl-wine)
get_filename_component(_zn_default_stl "${CMAKE_CURRENT_LIST_DIR}/../../shared/toolchains/msvc-stl/stl/inc" ABSOLUTE)
set(ZN_MSVC_STL_DIR "${_zn_default_stl}" CACHE PATH "The Microsoft STL's inc folder")
set(ZN_WINE_INCLUDE_DIR /usr/include/wine/wine CACHE PATH "Wine's headers (msvcrt/, windows/)")
set(ZN_WINE_PE_LIB_DIR /usr/lib/x86_64-linux-gnu/wine/x86_64-windows CACHE PATH
    "Wine's PE import libraries and DLLs")
set(ZN_LLVM_SUFFIX -19 CACHE STRING "Suffix of the LLVM tools (the unversioned ones may be older)")

if(NOT EXISTS "${ZN_MSVC_STL_DIR}/yvals_core.h")
  message(FATAL_ERROR "The Microsoft STL's headers are not at ZN_MSVC_STL_DIR=${ZN_MSVC_STL_DIR}: "
    "take the stl/inc folder of microsoft/STL (commit in README) or of a Visual Studio "
    "installation (VC/Tools/MSVC/<version>/include).")
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZN_MSVC_STL_DIR ZN_WINE_INCLUDE_DIR
     ZN_WINE_PE_LIB_DIR ZN_LLVM_SUFFIX ZN_CLANG_CL_WINE_WORK)

# CMake tells an MSVC-like compiler by its answer to "-?", which clang gives
# in cl mode only when it is called clang-cl; Debian's clang-19 has no such
# name, so the build tree gets one. Import libraries named as lld-link looks
# for them (X.lib) stand beside it.
if(NOT ZN_CLANG_CL_WINE_WORK)
  set(ZN_CLANG_CL_WINE_WORK ${CMAKE_BINARY_DIR}/clang-cl-wine)
endif()
find_program(ZN_CLANG NAMES clang${ZN_LLVM_SUFFIX} REQUIRED)
file(MAKE_DIRECTORY ${ZN_CLANG_CL_WINE_WORK}/bin ${ZN_CLANG_CL_WINE_WORK}/lib)
file(CREATE_LINK ${ZN_CLANG} ${ZN_CLANG_CL_WINE_WORK}/bin/clang-cl SYMBOLIC)
set(CMAKE_C_COMPILER ${ZN_CLANG_CL_WINE_WORK}/bin/clang-cl)
set(CMAKE_CXX_COMPILER ${ZN_CLANG_CL_WINE_WORK}/bin/clang-cl)
find_program(CMAKE_LINKER NAMES lld-link${ZN_LLVM_SUFFIX} REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib${ZN_LLVM_SUFFIX} REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc${ZN_LLVM_SUFFIX} REQUIRED)
find_program(ZN_LLVM_DLLTOOL NAMES llvm-dlltool${ZN_LLVM_SUFFIX} REQUIRED)
find_program(ZN_WINEDUMP NAMES winedump REQUIRED)
set(CMAKE_C_COMPILER_TARGET x86_64-pc-windows-msvc)
set(CMAKE_CXX_COMPILER_TARGET x86_64-pc-windows-msvc)

set(_zn_libs ${ZN_CLANG_CL_WINE_WORK}/lib)
file(GLOB _zn_wine_import_libs ${ZN_WINE_PE_LIB_DIR}/lib*.a)
foreach(library IN LISTS _zn_wine_import_libs)
  get_filename_component(name ${library} NAME_WE)
  string(REGEX REPLACE "^lib" "" name ${name})
  if(NOT EXISTS ${_zn_libs}/${name}.lib AND NOT name STREQUAL "ucrtbase")
    file(CREATE_LINK ${library} ${_zn_libs}/${name}.lib SYMBOLIC)
  endif()
endforeach()
# ucrtbase.lib: Wine's import library without the start-up objects it also
# carries (a mainCRTStartup, and a main and a wmain that call WinMain and
# wWinMain), so that a program's entry point is always this toolchain's,
# the one for the main function the program defines, as with Visual C++.
find_program(ZN_LLVM_AR NAMES llvm-ar${ZN_LLVM_SUFFIX} REQUIRED)
set(_zn_ucrtbase_members crt_gccmain.o crt_main.o crt_winmain.o crt_wmain.o crt_wwinmain.o)
if(IS_SYMLINK ${_zn_libs}/ucrtbase.lib OR NOT EXISTS ${_zn_libs}/ucrtbase.lib)
  file(REMOVE ${_zn_libs}/ucrtbase.lib)
  file(COPY_FILE ${ZN_WINE_PE_LIB_DIR}/libucrtbase.a ${_zn_libs}/ucrtbase.lib.new)
  execute_process(COMMAND ${ZN_LLVM_AR} d ${_zn_libs}/ucrtbase.lib.new ${_zn_ucrtbase_members}
                  RESULT_VARIABLE _zn_status)
  if(NOT _zn_status EQUAL 0)
    message(FATAL_ERROR "llvm-ar could not take the start-up objects out of ucrtbase.lib")
  endif()
  file(RENAME ${_zn_libs}/ucrtbase.lib.new ${_zn_libs}/ucrtbase.lib)
endif()
# msvcprt.lib, the import library of msvcp140.dll that the STL's headers ask
# the linker for: Wine's libmsvcp140.a holds only the C names, so it is made
# from the DLL's export table.
if(NOT EXISTS ${_zn_libs}/msvcprt.lib)
  execute_process(COMMAND ${ZN_WINEDUMP} -j export ${ZN_WINE_PE_LIB_DIR}/msvcp140.dll
    OUTPUT_VARIABLE _zn_exports RESULT_VARIABLE _zn_status)
  if(NOT _zn_status EQUAL 0)
    message(FATAL_ERROR "winedump could not read ${ZN_WINE_PE_LIB_DIR}/msvcp140.dll")
  endif()
  string(REGEX MATCHALL "\n  [0-9A-F]+ +[0-9]+ [^ \n]+" _zn_lines "${_zn_exports}")
  set(_zn_def "LIBRARY msvcp140.dll\nEXPORTS\n")
  foreach(line IN LISTS _zn_lines)
    string(REGEX REPLACE ".* " "" name "${line}")
    string(APPEND _zn_def "  ${name}\n")
  endforeach()
  file(WRITE ${_zn_libs}/msvcp140.def "${_zn_def}")
  execute_process(COMMAND ${ZN_LLVM_DLLTOOL} -m i386:x86-64 -d ${_zn_libs}/msvcp140.def
                          -l ${_zn_libs}/msvcprt.lib RESULT_VARIABLE _zn_status)
  if(NOT _zn_status EQUAL 0)
    message(FATAL_ERROR "llvm-dlltool could not make msvcprt.lib")
  endif()
endif()

# Headers: the project's stand-ins first, then the STL, the UCRT and the SDK.
# WINE_UNICODE_NATIVE: WCHAR is wchar_t, as in the SDK (Wine's own default
# is char16_t, a type that decorates differently and that L"" is not).
# /Zl: no default-library records of the compiler's, since Visual C++'s name
# for the C runtime's import library (msvcrt.lib) would find Wine's
# msvcrt.dll here; startup.cmake names the runtime DLLs instead. Otherwise
# the compiler's defaults are Visual C++'s: stack cookies (/GS) and
# thread-safe local statics, whose support the start-up code gives.
set(_zn_flags
  "/imsvc ${ZN_CLANG_CL_WINE_DIR}/include" "/imsvc ${ZN_MSVC_STL_DIR}"
  "/imsvc ${ZN_WINE_INCLUDE_DIR}/msvcrt" "/imsvc ${ZN_WINE_INCLUDE_DIR}/windows"
  "/FI${ZN_CLANG_CL_WINE_DIR}/include/zn_sdk_tags.h"
  -D_InterlockedCompareExchange128=__wine_InterlockedCompareExchange128 -DWINE_UNICODE_NATIVE
  -D_USE_STD_VECTOR_ALGORITHMS=0
  /Zl)
string(JOIN " " _zn_flags ${_zn_flags})
set(CMAKE_C_FLAGS_INIT "${_zn_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_zn_flags}")
set(CMAKE_RC_FLAGS_INIT "-I${ZN_WINE_INCLUDE_DIR}/windows -I${ZN_WINE_INCLUDE_DIR}/msvcrt")

# The runtime in DLLs (/MD) in every configuration: a debug STL (/MDd)
# changes the records' layout.
set(CMAKE_MSVC_RUNTIME_LIBRARY MultiThreadedDLL)

# No manifest: no tool here embeds one, and the programs need none.
set(_zn_link_flags "/libpath:${_zn_libs} /MANIFEST:NO")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "${_zn_link_flags}")
endforeach()
# No /entry: lld-link picks the entry point from the main function that the
# program defines (main, wmain; WinMain, wWinMain for a WIN32 executable, whose
# subsystem is windows), as Visual C++'s linker does. A build tree configured
# when the toolchain still chose mainCRTStartup keeps that in its cache.
if(CMAKE_EXE_LINKER_FLAGS MATCHES " /entry:mainCRTStartup")
  string(REPLACE " /entry:mainCRTStartup" "" _zn_exe_flags "${CMAKE_EXE_LINKER_FLAGS}")
  set(CMAKE_EXE_LINKER_FLAGS "${_zn_exe_flags}" CACHE STRING
      "Flags used by the linker during all build types." FORCE)
endif()

# Configure checks compile, but do not link: the start-up code is a target
# of the project (below).
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# So check_library_exists() finds any library: FindThreads would take a
# pthreads library for Win32's threads, which Visual C++'s link checks rule
# out.
set(CMAKE_HAVE_PTHREADS_CREATE FALSE CACHE INTERNAL "No pthreads library: Win32 threads")
set(CMAKE_HAVE_PTHREAD_CREATE FALSE CACHE INTERNAL "No pthread library: Win32 threads")

# Every target of the project links the start-up code; a project's own
# add_subdirectory()s and nested project()s share the one target.
set(CMAKE_PROJECT_INCLUDE ${ZN_CLANG_CL_WINE_DIR}/startup.cmake)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
