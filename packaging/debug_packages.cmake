# SPDX-License-Identifier: GPL-3.0-or-later
# Run by cpack after it has made the packages (CPACK_POST_BUILD_SCRIPTS): puts the -dbgsym
# packages that CPack splits off into the shape of Debian's own. CPack lists each debug file in
# md5sums under its absolute staging path, which names the build folder (so that two builds
# differ) and which dpkg cannot check; it keeps the executables' mode on the debug files; and it
# gives the package no documentation folder, where Debian links it to the documented package's.
# Each .ddeb is unpacked, mended and built again with dpkg-deb, every entry at SOURCE_DATE_EPOCH.
find_program(VEXALON_DPKG_DEB dpkg-deb REQUIRED)
find_program(VEXALON_TOUCH touch REQUIRED)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  message(FATAL_ERROR "debug_packages.cmake: SOURCE_DATE_EPOCH is not set")
endif()

foreach(package_file IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package_file MATCHES "\\.ddeb$")
    continue()
  endif()
  set(root "${package_file}.tree")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND ${VEXALON_DPKG_DEB} --raw-extract "${package_file}" "${root}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${VEXALON_DPKG_DEB} --field "${package_file}" Package
                  OUTPUT_VARIABLE package OUTPUT_STRIP_TRAILING_WHITESPACE
                  COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "-dbgsym$" "" documented "${package}")

  # Debug files are data, not programs.
  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false "${root}/usr/lib/debug/*")
  foreach(debug_file IN LISTS debug_files)
    file(CHMOD "${debug_file}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endforeach()
  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK "${documented}" "${root}/usr/share/doc/${package}" SYMBOLIC)

  # md5sums: every file, by its path in the package, in a fixed order.
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
  list(SORT files)
  set(md5sums "")
  foreach(file IN LISTS files)
    if(NOT IS_SYMLINK "${root}/${file}")
      file(MD5 "${root}/${file}" sum)
      string(APPEND md5sums "${sum}  ${file}\n")
    endif()
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")
  file(CHMOD "${root}/DEBIAN/md5sums" "${root}/DEBIAN/control"
       PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  execute_process(COMMAND ${VEXALON_TOUCH} --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH}
                          ${root} ${root}/DEBIAN ${root}/DEBIAN/control ${root}/DEBIAN/md5sums
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/usr" "${root}/usr/*")
  execute_process(COMMAND ${VEXALON_TOUCH} --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH}
                          ${entries} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${package_file}")
  execute_process(COMMAND ${VEXALON_DPKG_DEB} --root-owner-group -Zgzip -z9 --build "${root}"
                          "${package_file}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${root}")
endforeach()
