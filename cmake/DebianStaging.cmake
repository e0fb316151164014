# Run by CPack on its staging tree before it packs, to give the package the layout Debian
# expects: man pages compressed (gzip -9, no name or time stamp inside, so the package is
# reproducible) and the licence as /usr/share/doc/PACKAGE/copyright.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.[1-9]")
list(FILTER pages INCLUDE REGEX "/man/man[1-9]/[^/]+$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf "${page}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip failed on ${page}")
  endif()
endforeach()

set(doc "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/doc")
file(MAKE_DIRECTORY "${doc}/${CPACK_PACKAGE_NAME}")
file(COPY_FILE "${CPACK_RESOURCE_FILE_LICENSE}" "${doc}/${CPACK_PACKAGE_NAME}/copyright")
