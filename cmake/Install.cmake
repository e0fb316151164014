# What `cmake --install` lays out, in four components that CPack packs as four Debian packages
# from the same rules:
#   korvane      korvane          the program, its man page and (on hosts that run the built
#                                 program) the bash completion
#   library      libkorvane0      the shared library
#   development  libkorvane-dev   the headers, the .so link, the static library, korvane.pc and
#                                 the CMake package for find_package(Korvane)
#   python       python3-korvane  the Python module (when it is built)
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS vrk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT korvane)
install(FILES man/vrk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT korvane)

# The completion's charset names come from the usage screen of the program just built, so they
# cannot drift from the registry.
if(NOT CMAKE_CROSSCOMPILING)
  set(VRK_COMPLETION ${CMAKE_CURRENT_BINARY_DIR}/completion/vrk)
  add_custom_command(OUTPUT ${VRK_COMPLETION}
    COMMAND ${CMAKE_COMMAND} -DVRK=$<TARGET_FILE:vrk>
            -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/completion/vrk.bash.in
            -DOUTPUT=${VRK_COMPLETION}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/GenerateCompletion.cmake
    DEPENDS vrk completion/vrk.bash.in cmake/GenerateCompletion.cmake
    COMMENT "Writing the bash completion with the charset names of vrk -?")
  add_custom_target(vrk_completion ALL DEPENDS ${VRK_COMPLETION})
  install(FILES ${VRK_COMPLETION}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT korvane)
endif()

# The libraries. On Windows korvane.dll goes to bin/ with the runtime, its import library to lib/.
install(TARGETS korvane_shared korvane_static EXPORT KorvaneTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/korvane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")

set(korvane_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/Korvane)
install(EXPORT KorvaneTargets NAMESPACE Korvane:: DESTINATION ${korvane_cmake_dir}
  COMPONENT development)
configure_package_config_file(cmake/KorvaneConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/KorvaneConfig.cmake INSTALL_DESTINATION ${korvane_cmake_dir})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/KorvaneConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/KorvaneConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/KorvaneConfigVersion.cmake
  DESTINATION ${korvane_cmake_dir} COMPONENT development)

# korvane.pc names the prefix it is installed under, which is known only at install time
# (`cmake --install --prefix`, CPack's /usr): it is written then, from a template filled now.
set(KORVANE_PC_PREFIX "@KORVANE_PC_PREFIX@")
if(WIN32)
  set(KORVANE_PC_CFLAGS " -DKORVANE_SHARED")
endif()
configure_file(cmake/korvane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/korvane.pc.in @ONLY)
install(CODE "
  set(KORVANE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/korvane.pc.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/korvane.pc\" @ONLY)
  file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/korvane.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")"
  COMPONENT development)

# The Python module's install rules are in python/CMakeLists.txt.

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "the Korvane authors")
set(VRK_PACKAGE_CONTACT "Korvane authors <korvane@example.org>" CACHE STRING
  "Maintainer of the Debian package, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${VRK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "detect and convert Lithuanian text in legacy 8-bit charsets")
set(CPACK_PACKAGE_DESCRIPTION
  "vrk tells which of five legacy 8-bit charsets (772/774/775, 770, 771/773/KBL, Latin-7 and
Latin-4) a Lithuanian text file is in, with a ranked report, and converts files between them,
or to plain ASCII, by replacing only the codes of the 18 national letters. Files are converted
in place, through a backup that is never overwritten, or as a filter from standard input to
standard output.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where dpkg-shlibdeps finds libkorvane.so.0 for the Python module; the dependency on
# libkorvane0 is then written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/lib)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL korvane library development)
if(TARGET korvane_python)
  list(APPEND CPACK_COMPONENTS_ALL python)
endif()
set(korvane_library_summary "Lithuanian text in legacy 8-bit charsets")
set(korvane_library_description
  "libkorvane tells which legacy 8-bit charset a Lithuanian text is in (the code
pages 770, 771, 772, 773, 774, 775, ISO-8859-13, Windows-1257 and ISO-8859-4),
or that it is ASCII, UTF-8, binary or not clear, and converts it: between the
charsets by their 18 letter codes, and to and from UTF-8 with every byte of
each code page.")

set(CPACK_DEBIAN_KORVANE_PACKAGE_NAME korvane)
set(CPACK_DEBIAN_KORVANE_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_KORVANE_DESCRIPTION
  "${CPACK_PACKAGE_DESCRIPTION_SUMMARY}\n${CPACK_PACKAGE_DESCRIPTION}")

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libkorvane0)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "${korvane_library_summary} - shared library
${korvane_library_description}
.
This package holds the shared library.")
# DEBIAN/shlibs and DEBIAN/symbols, so that packages linking the library depend on this version
# or later, and the ldconfig trigger; the maintainer scripts CPack writes to run ldconfig are
# dropped after packing (DebianLibraryScripts.cmake), the trigger does their work.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
  ${KORVANE_DEBIAN_SYMBOLS} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianLibraryScripts.cmake)

set(korvane_same_library "libkorvane0 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libkorvane-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${korvane_same_library}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "${korvane_library_summary} - development files
${korvane_library_description}
.
This package holds the C header, the static library, korvane.pc for pkg-config
and the CMake package for find_package(Korvane).")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-korvane)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "${korvane_same_library}, ${KORVANE_PYTHON_PACKAGE_DEPENDS}")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "${korvane_library_summary} - Python 3 module
${korvane_library_description}
.
This package holds the Python 3 module korvane, which also registers codecs for
the code pages Python lacks: cp770, cp771, kbl, cp772, cp773 and cp774.")

# Debian keeps man pages compressed and the licence in doc/; `cmake --install` does neither.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianStaging.cmake)
include(CPack)
