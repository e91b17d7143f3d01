# package.cmake - the packages of a build tree (CPack):
#   cmake --build build/<preset> --target package   ->  build/<preset>/packages/
#
# Windows: a ZIP of the install tree (bin/, lib/, include/, lib/cmake/znutils;
# the CMake and pkg-config files find the prefix from their own place, so it
# works wherever it is unpacked) and a second ZIP with the symbols.
# Linux: Debian packages split as Debian splits a library: libznutils1 (the
# .so.1), libznutils-dev (header, the .so link, CMake and pkg-config files),
# zninfo (the tool), with dpkg-shlibdeps's dependencies, and the debug
# symbols of the library and of zninfo in libznutils1-dbgsym and
# zninfo-dbgsym (.ddeb), as Debian ships them.
#
# The packages' modes are the same whatever the umask of whoever builds them:
# folders 0755, files 0644, programs 0755 (package_modes.cmake, run on the
# staged tree before it is packed, and package_debian.cmake on the .debs).

set(CPACK_PACKAGE_NAME znutils)
set(CPACK_PACKAGE_VENDOR "znutils developers")
set(CPACK_PACKAGE_CONTACT "znutils developers <znutils@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceConfig.cmake)
# No time stamps of the build machine in what is packed: every member's
# time is the commit's (SOURCE_DATE_EPOCH, unless the caller sets one),
# read when the packages are made (cpack runs package_time.cmake first).
set(CPACK_THREADS 1)
configure_file(${PROJECT_SOURCE_DIR}/cmake/package_time.cmake.in
               ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
# CPack makes the staged tree's folders, and the install the rest, with the
# umask's modes; they are set before the tree is packed.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_modes.cmake)

if(WIN32)
  if(MSVC)
    set(_zn_flavour windows-msvc)
  else()
    set(_zn_flavour windows-mingw)
  endif()
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shared utilities of the GPU-rendering layer")
  set(CPACK_GENERATOR ZIP)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime dev tools symbols)
  set(CPACK_COMPONENTS_GROUPING ONE_PER_GROUP)
  set(CPACK_COMPONENT_RUNTIME_GROUP main)
  set(CPACK_COMPONENT_DEV_GROUP main)
  set(CPACK_COMPONENT_TOOLS_GROUP main)
  set(CPACK_COMPONENT_SYMBOLS_GROUP symbols)
  set(CPACK_ARCHIVE_MAIN_FILE_NAME znutils-${PROJECT_VERSION}-${_zn_flavour})
  set(CPACK_ARCHIVE_SYMBOLS_FILE_NAME znutils-${PROJECT_VERSION}-${_zn_flavour}-symbols)
  # The files at the top of the ZIP, as the install tree lays them out.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime dev tools)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libznutils${PROJECT_VERSION_MAJOR})
  # The shlibs file, and the ldconfig trigger that Debian's policy asks of a
  # package with a shared library in /usr/lib.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  # The trigger alone: CPack's postinst and postrm that call ldconfig as
  # well are left out of the package (package_debian.cmake). The control
  # files' modes are Debian's (0644; 0755 for maintainer scripts), not the
  # checkout's.
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "shared utilities of the GPU-rendering layer
The library that every module of the GPU-rendering layer uses: debug
settings, the shared configuration record, the layer's log file, host facts
and the frame's scratch block.")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libznutils-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
      "libznutils${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}-1)")
  set(CPACK_DEBIAN_DEV_DESCRIPTION "shared utilities of the GPU-rendering layer (development files)
The header, the link to the shared library, the CMake package and the
pkg-config file, to build a module of the layer against znutils.")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME zninfo)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
  # The library is loaded at run time, which dpkg-shlibdeps cannot see.
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
      "libznutils${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION}-1)")
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION "diagnostic tool of the znutils library
zninfo shows what the znutils library holds and what it makes of its
settings file, edits the settings, lists the log files and writes a report
for support.")
  # Each package's copyright and changelog, which Debian asks of every
  # package; only in the packages, not in an ordinary install.
  configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
                 ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
  execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/debian/changelog.Debian)
  foreach(component runtime dev tools)
    string(TOUPPER ${component} _zn_upper)
    install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright
                  ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
      DESTINATION share/doc/${CPACK_DEBIAN_${_zn_upper}_PACKAGE_NAME}
      COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
  # lintian's one remark that stays, with the reason (docs/packages.md).
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/libznutils-dev.lintian-overrides
    DESTINATION share/lintian/overrides RENAME libznutils-dev
    COMPONENT dev EXCLUDE_FROM_ALL)
  # After CPack has made the .debs: each one rebuilt by dpkg-deb without
  # CPack's ldconfig scripts and with Debian's modes for its ar members, and
  # a -dbgsym .ddeb beside each package with a binary, holding that binary's
  # file of the "symbols" component.
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_debian.cmake)
  set(CPACK_ZN_BUILD_DIR ${PROJECT_BINARY_DIR})
  set(CPACK_ZN_CMAKE ${CMAKE_COMMAND})
  set(CPACK_ZN_READELF ${CMAKE_READELF})
endif()

include(CPack)
