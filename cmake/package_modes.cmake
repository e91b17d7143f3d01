# package_modes.cmake - run by cpack on the staged tree before it packs it
# (CPACK_PRE_BUILD_SCRIPTS): the modes of what is packed, whatever the umask
# of whoever builds. CPack and the install make the folders with the umask's
# modes (0700 under umask 077); the packages need them 0755, and their files
# 0644, or 0755 where the install made them executable (the programs; the
# shared library is installed 0644, as Debian wants it).

if(NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "no staged tree at \"${CPACK_TEMPORARY_DIRECTORY}\"")
endif()
# X: execute only for folders and for files that someone may execute already.
# Symbolic links met on the way are neither followed nor changed.
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}"
                RESULT_VARIABLE _zn_status)
if(NOT _zn_status EQUAL 0)
  message(FATAL_ERROR "chmod of the staged tree failed (${_zn_status})")
endif()
