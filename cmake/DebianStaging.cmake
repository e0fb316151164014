# Run by CPack on its staging tree before it packs, to give each package the layout Debian
# expects: man pages compressed (gzip -9, no name or time stamp inside, so the package is
# reproducible), binaries stripped of symbols and of the sections Debian drops (.comment,
# .note), /usr/share/doc/PACKAGE with the licence as copyright and the changelog made from
# NEWS.md, and every mode set here rather than taken from the checkout or the umask: folders and
# programs 0755, every other file 0644. So a build from a source tarball, from a clone made
# under any umask and from CI give the same packages.
include(${CMAKE_CURRENT_LIST_DIR}/DebianChangelog.cmake)

function(korvane_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed: ${errors}")
  endif()
endfunction()

# The staging root of each package: one folder for each component, or the whole tree.
set(roots)
set(packages)
if(CPACK_DEB_COMPONENT_INSTALL)
  foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} upper)
    list(APPEND roots "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}")
    list(APPEND packages "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  endforeach()
else()
  list(APPEND roots "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  list(APPEND packages "${CPACK_PACKAGE_NAME}")
endif()

foreach(root package IN ZIP_LISTS roots packages)
  file(GLOB_RECURSE pages "${root}/*.[1-9]")
  list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
  foreach(page IN LISTS pages)
    korvane_run(gzip -9nf "${page}")
  endforeach()

  # ELF files, by their magic number: executables and shared libraries lose every symbol not
  # needed to run, static libraries their debugging sections.
  file(GLOB_RECURSE files LIST_DIRECTORIES false "${root}/*")
  foreach(file IN LISTS files)
    if(IS_SYMLINK "${file}")
      continue()
    endif()
    file(READ "${file}" magic LIMIT 8 HEX)
    if(magic MATCHES "^7f454c46")
      korvane_run(${CPACK_KORVANE_STRIP} --remove-section=.comment --remove-section=.note
              --strip-unneeded "${file}")
    elseif(magic STREQUAL "213c617263683e0a")  # "!<arch>\n"
      korvane_run(${CPACK_KORVANE_STRIP} --remove-section=.comment --remove-section=.note
              --strip-debug --enable-deterministic-archives "${file}")
    endif()
  endforeach()

  set(doc "${root}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc/${package}")
  file(MAKE_DIRECTORY "${doc}")
  file(COPY_FILE "${CPACK_RESOURCE_FILE_LICENSE}" "${doc}/copyright")
  korvane_debian_changelog("${CPACK_KORVANE_NEWS_FILE}" "${package}" "${CPACK_PACKAGE_CONTACT}"
                       "${doc}/changelog")
  korvane_run(gzip -9nf "${doc}/changelog")

  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${root}/*")
  foreach(entry IN LISTS entries)
    if(IS_SYMLINK "${entry}")
      continue()
    endif()
    file(RELATIVE_PATH relative "${root}" "${entry}")
    if(IS_DIRECTORY "${entry}" OR relative MATCHES "^([^/]+/)*bin/[^/]+$")
      set(mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    else()
      set(mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    endif()
    file(CHMOD "${entry}" PERMISSIONS ${mode})
  endforeach()
endforeach()
