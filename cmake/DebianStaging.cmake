# Run by CPack on its staging tree before it packs, to give each package the layout Debian
# expects: man pages compressed (gzip -9, no name or time stamp inside, so the package is
# reproducible) and the licence as /usr/share/doc/PACKAGE/copyright. Each component is staged in
# a folder of its own.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${page}")
  endif()
endforeach()

foreach(component IN LISTS CPACK_COMPONENTS_ALL)
  string(TOUPPER "${component}" upper)
  set(package "${CPACK_DEBIAN_${upper}_PACKAGE_NAME}")
  set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc")
  file(MAKE_DIRECTORY "${doc}/${package}")
  file(COPY_FILE "${CPACK_RESOURCE_FILE_LICENSE}" "${doc}/${package}/copyright")
endforeach()
