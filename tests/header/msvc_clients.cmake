# msvc_clients.cmake - the header's clients in MSVC mode, as modules built
# with Visual C++ or clang-cl compile them: under /W4 /WX, before and after
# <windows.h>, lean or not, each linked against the MSVC-ABI DLL; the macros
# both orders leave; LogWrite's format checked by clang's printf rules.

set(ZN_HEADER_WORK ${CMAKE_CURRENT_BINARY_DIR})
separate_arguments(ZN_CL_FLAGS UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_RELEASE}")
set(ZN_HEADER_FLAGS ${ZN_CL_FLAGS} /nologo /MD /std:c++17 /W4 /WX -I${PROJECT_SOURCE_DIR}/include)
separate_arguments(ZN_CL_LINK_FLAGS UNIX_COMMAND
  "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_CXX_STANDARD_LIBRARIES}")

foreach(order IN ITEMS HeaderFirst WindowsFirst)
  foreach(mode IN ITEMS Full Lean)
    set(defines)
    if(order STREQUAL "HeaderFirst")
      list(APPEND defines -DZN_HEADER_FIRST)
    endif()
    if(mode STREQUAL "Lean")
      list(APPEND defines -DWIN32_LEAN_AND_MEAN)
    endif()
    set(name header.Client${order}${mode})
    set(object ${ZN_HEADER_WORK}/client_${order}_${mode}.obj)
    add_test(NAME ${name}.compiles
      COMMAND ${CMAKE_CXX_COMPILER} ${ZN_HEADER_FLAGS} ${defines} /c /Fo${object}
              -- ${CMAKE_CURRENT_SOURCE_DIR}/client_windows.cpp)
    set_tests_properties(${name}.compiles PROPERTIES LABELS header FIXTURES_SETUP ${name})
    add_test(NAME ${name}.links
      COMMAND ${CMAKE_LINKER} /nologo ${object} /out:${ZN_HEADER_WORK}/client_${order}_${mode}.exe
              $<TARGET_LINKER_FILE:znutils> ${ZN_STARTUP_LIBRARY} ${ZN_CL_LINK_FLAGS}
              comdlg32.lib winmm.lib shell32.lib /subsystem:console)
    # From the build tree's top, where the linker flags' /libpath is relative to.
    set_tests_properties(${name}.links PROPERTIES LABELS header FIXTURES_REQUIRED ${name}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()
endforeach()

foreach(mode IN ITEMS Full Lean)
  set(defines "")
  if(mode STREQUAL "Lean")
    set(defines WIN32_LEAN_AND_MEAN)
  endif()
  add_test(NAME header.MacrosDoNotDependOnIncludeOrder${mode}
    COMMAND ${CMAKE_COMMAND} -DCXX=${CMAKE_CXX_COMPILER} -DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include
            -DWORK_DIR=${ZN_HEADER_WORK}/macros_${mode} -DDEFINES=${defines}
            "-DCL_FLAGS=${CMAKE_CXX_FLAGS}" -P ${CMAKE_CURRENT_SOURCE_DIR}/macro_order.cmake)
  set_tests_properties(header.MacrosDoNotDependOnIncludeOrder${mode} PROPERTIES LABELS header)
endforeach()

# The UCRT formats C99's conversions and "%I64d" as the modules' own printf
# does, and clang checks LogWrite's format by the Microsoft runtime's rules.
add_test(NAME header.FormatCheckAcceptsTheDllsConversions
  COMMAND ${CMAKE_CXX_COMPILER} ${ZN_HEADER_FLAGS} -Wformat=2 /Zs
          -- ${CMAKE_CURRENT_SOURCE_DIR}/client_format.cpp)
add_test(NAME header.FormatCheckCatchesAWrongArgument
  COMMAND ${CMAKE_CXX_COMPILER} ${ZN_HEADER_FLAGS} -Wformat=2 /Zs -DZN_WRONG_ARGUMENT
          -- ${CMAKE_CURRENT_SOURCE_DIR}/client_format.cpp)
set_tests_properties(header.FormatCheckAcceptsTheDllsConversions PROPERTIES LABELS header)
set_tests_properties(header.FormatCheckCatchesAWrongArgument PROPERTIES LABELS header
  PASS_REGULAR_EXPRESSION "format specifies type 'int' but the argument has type")

# A debug build's layout is refused with a message that says what to do.
add_test(NAME header.RefusesTheDebugIteratorLevel
  COMMAND ${CMAKE_CXX_COMPILER} ${ZN_CL_FLAGS} /nologo /std:c++17 /MDd -I${PROJECT_SOURCE_DIR}/include
          /Zs -- ${CMAKE_CURRENT_SOURCE_DIR}/client_format.cpp)
set_tests_properties(header.RefusesTheDebugIteratorLevel PROPERTIES LABELS header
  PASS_REGULAR_EXPRESSION "_ITERATOR_DEBUG_LEVEL must be 0 .build with /MD")
