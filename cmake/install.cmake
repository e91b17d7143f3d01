# install.cmake - the install tree and the CMake package of znutils.
#
# "cmake --install" lays out what a module of the layer needs in order to
# build against the library: include/znutils.h, the library (bin/znutils.dll
# with lib/libznutils.dll.a, or lib/libznutils.so), the zninfo tool in bin/,
# lib/cmake/znutils with the package configuration, so that a consumer's
# find_package(znutils CONFIG REQUIRED) gives it the target znutils::znutils,
# and lib/pkgconfig/znutils.pc for builds that use pkg-config.

include(CMakePackageConfigHelpers)

set(ZN_PACKAGE_DIR lib/cmake/znutils)

# Components, as the packages split them (cmake/package.cmake): runtime (the
# DLL, or libznutils.so.1), dev (header, import library or .so link, CMake
# and pkg-config files), tools (zninfo), symbols (not installed by default).
install(TARGETS znutils EXPORT znutilsTargets
  RUNTIME DESTINATION bin COMPONENT runtime
  LIBRARY DESTINATION lib COMPONENT runtime NAMELINK_COMPONENT dev
  ARCHIVE DESTINATION lib COMPONENT dev)
install(FILES ${PROJECT_SOURCE_DIR}/include/znutils.h DESTINATION include COMPONENT dev)
if(TARGET zninfo)
  install(TARGETS zninfo RUNTIME DESTINATION bin COMPONENT tools)
endif()
if(ZNINFO_MANPAGE)
  install(FILES ${ZNINFO_MANPAGE} DESTINATION share/man/man1 COMPONENT tools)
endif()

# The symbols of both, in a tree of their own:
#   cmake --install <tree> --component symbols --prefix <folder>
zn_install_symbols(znutils)
if(TARGET zninfo)
  zn_install_symbols(zninfo)
endif()

install(EXPORT znutilsTargets NAMESPACE znutils:: DESTINATION ${ZN_PACKAGE_DIR} COMPONENT dev)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/znutilsConfig.cmake.in
  ${PROJECT_BINARY_DIR}/package/znutilsConfig.cmake
  INSTALL_DESTINATION ${ZN_PACKAGE_DIR})
# Other modules read the records byte by byte: a new major version may change
# them, so only the same major version is compatible.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/znutilsConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/znutilsConfig.cmake
              ${PROJECT_BINARY_DIR}/package/znutilsConfigVersion.cmake
        DESTINATION ${ZN_PACKAGE_DIR} COMPONENT dev)

configure_file(${PROJECT_SOURCE_DIR}/cmake/znutils.pc.in ${PROJECT_BINARY_DIR}/package/znutils.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/znutils.pc DESTINATION lib/pkgconfig COMPONENT dev)

include(${PROJECT_SOURCE_DIR}/cmake/package.cmake)
