# package_debian.cmake - run by cpack after it has made the Debian packages
# (CPACK_POST_BUILD_SCRIPTS), before it copies them to the packages folder:
#
# - each .deb is rebuilt by dpkg-deb from what CPack put in it, so that its ar
#   members are 0644 and owned by root whatever the builder's umask (CPack
#   writes them with the umask's modes), its control files 0644 and its
#   maintainer scripts 0755; CPack's postinst and postrm, which only call
#   ldconfig, are left out where the package's triggers file activates the
#   ldconfig trigger, which does the same once for all packages;
# - beside each package that holds a binary with a GNU build ID, a debug
#   symbols package <package>-dbgsym_<version>_<arch>.ddeb, as Debian makes
#   them: the binary's file of the "symbols" install component, at
#   /usr/lib/debug/.build-id/xx/rest.debug, where debuggers look it up by
#   the build ID, and /usr/share/doc/<package>-dbgsym linked to the
#   package's own folder.
#
# Every member carries SOURCE_DATE_EPOCH (set by CPACK_PROJECT_CONFIG_FILE).

set(_zn_work "${CPACK_TOPLEVEL_DIRECTORY}/zn-debian")
file(REMOVE_RECURSE "${_zn_work}")
file(MAKE_DIRECTORY "${_zn_work}")

function(zn_run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

# Debian's modes for a package tree: folders 0755, files 0644 or, where they
# are executable, 0755; control files 0644, maintainer scripts 0755.
function(zn_debian_modes tree)
  zn_run("chmod of ${tree}" chmod -R u=rwX,go=rX "${tree}")
  file(GLOB control_files "${tree}/DEBIAN/*")
  foreach(file IN LISTS control_files)
    get_filename_component(name "${file}" NAME)
    if(name MATCHES "^(preinst|postinst|prerm|postrm|config)$")
      file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
           GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      file(CHMOD "${file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
  endforeach()
endfunction()

# Every entry at SOURCE_DATE_EPOCH: dpkg-deb only lowers later times to it,
# and a symbol file keeps the time of a build that ran before the commit.
function(zn_build_package tree archive)
  zn_debian_modes("${tree}")
  if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH is not set")
  endif()
  zn_run("touch of ${tree}" find "${tree}" -exec touch --no-dereference
         "--date=@$ENV{SOURCE_DATE_EPOCH}" {} +)
  zn_run("dpkg-deb --build ${archive}" dpkg-deb --root-owner-group -Zgzip --build
         "${tree}" "${archive}")
endfunction()

# The value of a field of a control file.
function(zn_control_field control field variable)
  if(NOT control MATCHES "(^|\n)${field}: ([^\n]*)")
    message(FATAL_ERROR "no ${field} in the control file:\n${control}")
  endif()
  set(${variable} "${CMAKE_MATCH_2}" PARENT_SCOPE)
endfunction()

# The symbol files, laid out by their binaries' build IDs.
set(_zn_symbols "${_zn_work}/symbols")
zn_run("the symbols' install" "${CPACK_ZN_CMAKE}" --install "${CPACK_ZN_BUILD_DIR}"
       --component symbols --prefix "${_zn_symbols}")

# The ldconfig scripts that CPack writes for a library in /usr/lib.
set(_zn_ldconfig_script
    "^#!/bin/sh\n\nset -e\n\nif \\[ \"\\$1\" = \"(configure|remove)\" \\]; then\n\tldconfig\nfi\n$")

foreach(_zn_deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _zn_deb MATCHES "[.]deb$")
    continue()
  endif()
  get_filename_component(_zn_name "${_zn_deb}" NAME)
  string(REGEX REPLACE "[.]deb$" "" _zn_name "${_zn_name}")
  set(_zn_tree "${_zn_work}/${_zn_name}")
  zn_run("dpkg-deb --raw-extract ${_zn_deb}" dpkg-deb --raw-extract "${_zn_deb}" "${_zn_tree}")

  if(EXISTS "${_zn_tree}/DEBIAN/triggers")
    file(STRINGS "${_zn_tree}/DEBIAN/triggers" _zn_triggers)
    if("activate-noawait ldconfig" IN_LIST _zn_triggers)
      foreach(_zn_script postinst postrm)
        if(EXISTS "${_zn_tree}/DEBIAN/${_zn_script}")
          file(READ "${_zn_tree}/DEBIAN/${_zn_script}" _zn_text)
          if(_zn_text MATCHES "${_zn_ldconfig_script}")
            file(REMOVE "${_zn_tree}/DEBIAN/${_zn_script}")
          endif()
        endif()
      endforeach()
    endif()
  endif()
  file(REMOVE "${_zn_deb}")
  zn_build_package("${_zn_tree}" "${_zn_deb}")

  # The package's binaries, by build ID.
  file(GLOB_RECURSE _zn_files LIST_DIRECTORIES false "${_zn_tree}/usr/*")
  set(_zn_ids "")
  set(_zn_debug_files "")
  foreach(_zn_file IN LISTS _zn_files)
    if(IS_SYMLINK "${_zn_file}")
      continue()
    endif()
    execute_process(COMMAND "${CPACK_ZN_READELF}" -n "${_zn_file}" RESULT_VARIABLE _zn_status
                    OUTPUT_VARIABLE _zn_notes ERROR_QUIET)
    if(NOT _zn_status EQUAL 0 OR NOT _zn_notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
      continue()  # no ELF file, or none with a build ID
    endif()
    set(_zn_debug "lib/debug/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug")
    if(NOT EXISTS "${_zn_symbols}/${_zn_debug}")
      message(FATAL_ERROR "no symbols for ${_zn_file}: ${_zn_symbols}/${_zn_debug}")
    endif()
    list(APPEND _zn_ids "${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    list(APPEND _zn_debug_files "${_zn_debug}")
  endforeach()
  if(NOT _zn_ids)
    continue()
  endif()

  file(READ "${_zn_tree}/DEBIAN/control" _zn_control)
  zn_control_field("${_zn_control}" Package _zn_package)
  zn_control_field("${_zn_control}" Version _zn_version)
  zn_control_field("${_zn_control}" Architecture _zn_arch)
  zn_control_field("${_zn_control}" Maintainer _zn_maintainer)
  set(_zn_dbgsym "${_zn_work}/${_zn_package}-dbgsym")
  set(_zn_md5sums "")
  set(_zn_size 0)
  foreach(_zn_debug IN LISTS _zn_debug_files)
    get_filename_component(_zn_folder "${_zn_dbgsym}/usr/${_zn_debug}" DIRECTORY)
    file(COPY "${_zn_symbols}/${_zn_debug}" DESTINATION "${_zn_folder}")
    file(MD5 "${_zn_symbols}/${_zn_debug}" _zn_md5)
    string(APPEND _zn_md5sums "${_zn_md5}  usr/${_zn_debug}\n")
    file(SIZE "${_zn_symbols}/${_zn_debug}" _zn_bytes)
    math(EXPR _zn_size "${_zn_size} + (${_zn_bytes} + 1023) / 1024")
  endforeach()
  file(MAKE_DIRECTORY "${_zn_dbgsym}/usr/share/doc")
  file(CREATE_LINK "${_zn_package}" "${_zn_dbgsym}/usr/share/doc/${_zn_package}-dbgsym" SYMBOLIC)
  list(JOIN _zn_ids " " _zn_ids)
  file(WRITE "${_zn_dbgsym}/DEBIAN/control" "Package: ${_zn_package}-dbgsym
Package-Type: ddeb
Version: ${_zn_version}
Auto-Built-Package: debug-symbols
Architecture: ${_zn_arch}
Maintainer: ${_zn_maintainer}
Installed-Size: ${_zn_size}
Depends: ${_zn_package} (= ${_zn_version})
Section: debug
Priority: optional
Description: debug symbols for ${_zn_package}
Build-Ids: ${_zn_ids}
")
  file(WRITE "${_zn_dbgsym}/DEBIAN/md5sums" "${_zn_md5sums}")
  set(_zn_ddeb "${CPACK_PACKAGE_DIRECTORY}/${_zn_package}-dbgsym_${_zn_version}_${_zn_arch}.ddeb")
  file(MAKE_DIRECTORY "${CPACK_PACKAGE_DIRECTORY}")
  zn_build_package("${_zn_dbgsym}" "${_zn_ddeb}")
  message(STATUS "debug symbols package: ${_zn_ddeb}")
endforeach()
