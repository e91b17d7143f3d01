# zn_wine_run(): writes ${CMAKE_BINARY_DIR}/wine-run, which runs a Windows
# program of this build tree under Wine in the tree's own prefix
# (${CMAKE_BINARY_DIR}/wineprefix), and sets ZN_WINE_RUN to its path and
# ZN_WINEPREFIX to the prefix.
function(zn_wine_run)
  find_program(ZN_WINE NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(ZN_WINE NAMES wine64 wine REQUIRED)
  find_program(ZN_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
  find_program(ZN_WINESERVER NAMES wineserver REQUIRED)
  set(ZN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/wine-run.sh.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(ZN_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run PARENT_SCOPE)
  set(ZN_WINEPREFIX ${ZN_WINEPREFIX} PARENT_SCOPE)
endfunction()
