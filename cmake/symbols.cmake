# symbols.cmake - the debug info of each shipped binary, in a file of its own.
#
# The installed binaries are stripped (cmake --install --strip); a debugger
# or a crash-dump tool finds their symbols by the binary's identity:
#   MSVC ABI  the PDB, by the GUID and age of the DLL's CodeView record
#             (/PDBALTPATH:%_PDB% keeps only its file name in the DLL);
#   mingw     the DWARF in <binary>.debug, named by the binary's
#             .gnu_debuglink (and matched by its CRC), besides the build ID
#             of the CodeView record;
#   Linux     the DWARF in <binary>.debug, found by the ELF build ID.
# zn_split_debug_info(target) makes the .debug file after each link; it is
# called in the folder that creates the target. The "symbols" install
# component (cmake/install.cmake) lays the files out as the tools look them
# up: a symbol store (znutils.pdb/<GUID><age>/znutils.pdb), bin/.debug/ beside
# the DLL, or lib/debug/.build-id/xx/rest.debug as Debian's debug packages.

function(zn_split_debug_info target)
  if(MSVC)
    return()  # the linker writes the PDB
  endif()
  set(binary $<TARGET_FILE:${target}>)
  if(MINGW)
    # The link the stripped DLL keeps to its debug file, added to the
    # binary of the build tree, which the install strips.
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${ZN_PE_TOOL_ENV} ${CMAKE_OBJCOPY} --only-keep-debug ${binary} ${binary}.debug
      COMMAND ${ZN_PE_TOOL_ENV} ${CMAKE_OBJCOPY} --add-gnu-debuglink=${binary}.debug ${binary}
      VERBATIM)
  else()
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${CMAKE_OBJCOPY} --only-keep-debug --compress-debug-sections=zlib
              ${binary} ${binary}.debug
      VERBATIM)
  endif()
endfunction()

# The install rule of the "symbols" component for target; not part of the
# ordinary install.
function(zn_install_symbols target)
  if(MSVC)
    find_program(ZN_LLVM_READOBJ NAMES llvm-readobj${ZN_LLVM_SUFFIX} llvm-readobj REQUIRED)
    set(kind pdb)
    set(file $<TARGET_PDB_FILE:${target}>)
    set(reader ${ZN_LLVM_READOBJ})
  elseif(MINGW)
    set(kind debuglink)
    set(file $<TARGET_FILE:${target}>.debug)
    set(reader "")
  else()
    set(kind build-id)
    set(file $<TARGET_FILE:${target}>.debug)
    set(reader ${CMAKE_READELF})
  endif()
  install(CODE "include(\"${PROJECT_SOURCE_DIR}/cmake/install_symbols.cmake\")
zn_install_symbol_file(${kind} \"$<TARGET_FILE:${target}>\" \"${file}\" \"${reader}\")"
    COMPONENT symbols EXCLUDE_FROM_ALL)
endfunction()
