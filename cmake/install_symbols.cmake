# install_symbols.cmake - run by "cmake --install ... --component symbols":
# puts one binary's symbol file where the tools look it up by the binary's
# identity (cmake/symbols.cmake says where each flavour's go).

function(zn_install_symbol_file kind binary file reader)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  get_filename_component(name "${file}" NAME)
  if(kind STREQUAL "pdb")
    execute_process(COMMAND "${reader}" --coff-debug-directory "${binary}"
      OUTPUT_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT out MATCHES "PDBGUID: {([0-9A-F-]+)}[ \n]+PDBAge: ([0-9]+)")
      message(FATAL_ERROR "no CodeView record in ${binary}:\n${out}")
    endif()
    string(REPLACE "-" "" guid "${CMAKE_MATCH_1}")
    # The age in hexadecimal without leading zeros, as symbol stores name it.
    math(EXPR age "${CMAKE_MATCH_2}" OUTPUT_FORMAT HEXADECIMAL)
    string(REGEX REPLACE "^0x" "" age "${age}")
    string(TOUPPER "${age}" age)
    file(INSTALL "${file}" DESTINATION "${root}/${name}/${guid}${age}")
  elseif(kind STREQUAL "debuglink")
    # Beside the DLL in bin/.debug/, where the .gnu_debuglink is looked for.
    file(INSTALL "${file}" DESTINATION "${root}/bin/.debug")
  else()
    execute_process(COMMAND "${reader}" -n "${binary}" OUTPUT_VARIABLE out RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT out MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
      message(FATAL_ERROR "no build ID in ${binary}:\n${out}")
    endif()
    file(INSTALL "${file}" DESTINATION "${root}/lib/debug/.build-id/${CMAKE_MATCH_1}"
         RENAME "${CMAKE_MATCH_2}.debug")
  endif()
endfunction()
