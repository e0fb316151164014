# Run by CPack after it packs: CPack gives a package with a shared library in /usr/lib maintainer
# scripts that run ldconfig, which Debian replaces by the ldconfig trigger the package declares.
# The scripts are taken out of the library's package, which is packed again.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  if(NOT name MATCHES "^${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}_")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}-unpacked")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract failed on ${deb}")
  endif()
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zgzip --build "${tree}" "${deb}"
                  OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build failed on ${tree}")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
