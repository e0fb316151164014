# What `cmake --install` lays out, and the packages CPack builds from the same rules: on Linux
# the programs with their man pages and the bash completion, the libraries with their header,
# korvane.pc and CMake package, and the Python module, packed as Debian packages, one for each
# install component:
#   korvane      korvane          the programs, their man pages, the bash completion
#   library      libkorvane1      the shared library
#   development  libkorvane-dev   the header, the .so link, the static library, korvane.pc,
#                                 the CMake package for find_package(Korvane), libkorvane(3)
#   python       python3-korvane  the Python module (when it is built: python/CMakeLists.txt)
# On Windows the programs and korvane.dll with a README and the licence, packed as a zip.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "the Korvane authors")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)

if(WIN32)
  # The zip korvane-VERSION-win64.zip: the programs at the top of its folder, and the texts with
  # Windows line ends.
  set(KORVANE_WINDOWS_PROGRAMS vrk)
  if(TARGET korvane AND KORVANE_IN_DEFAULT_BUILD)
    list(APPEND KORVANE_WINDOWS_PROGRAMS korvane)
  endif()
  install(TARGETS ${KORVANE_WINDOWS_PROGRAMS} RUNTIME DESTINATION .)
  configure_file(packaging/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/zip/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${CMAKE_CURRENT_BINARY_DIR}/zip/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip/README.txt ${CMAKE_CURRENT_BINARY_DIR}/zip/LICENSE.txt
          DESTINATION .)
  # libkorvane for Windows programs: korvane.dll beside the programs, its import library and the
  # header (compile with KORVANE_SHARED defined).
  install(TARGETS korvane_shared RUNTIME DESTINATION . ARCHIVE DESTINATION lib)
  install(FILES include/korvane/korvane.h include/korvane/korvane.hpp DESTINATION include/korvane)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

install(TARGETS vrk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT korvane)
install(FILES man/vrk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT korvane)

# The completion's charset names come from the usage screen of the program just built, so they
# cannot drift from the registry.
if(NOT CMAKE_CROSSCOMPILING)
  set(KORVANE_COMPLETION ${CMAKE_CURRENT_BINARY_DIR}/completion/vrk)
  add_custom_command(OUTPUT ${KORVANE_COMPLETION}
    COMMAND ${CMAKE_COMMAND} -DVRK=$<TARGET_FILE:vrk>
            -DTEMPLATE=${CMAKE_CURRENT_SOURCE_DIR}/completion/vrk.bash.in
            -DOUTPUT=${KORVANE_COMPLETION}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/GenerateCompletion.cmake
    DEPENDS vrk completion/vrk.bash.in cmake/GenerateCompletion.cmake
    COMMENT "Writing the bash completion with the charset names of vrk -?")
  add_custom_target(vrk_completion ALL DEPENDS ${KORVANE_COMPLETION})
  install(FILES ${KORVANE_COMPLETION}
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT korvane)
endif()

# The libraries, their header and the two ways to find them: the CMake package and korvane.pc.
install(TARGETS korvane_shared korvane_static EXPORT KorvaneTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
          NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY include/korvane DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development
  FILES_MATCHING PATTERN "*.h" PATTERN "*.hpp")
install(FILES man/libkorvane.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3 COMPONENT development)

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
configure_file(cmake/korvane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/korvane.pc.in @ONLY)
install(CODE "
  set(KORVANE_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/korvane.pc.in\"
                 \"${CMAKE_CURRENT_BINARY_DIR}/korvane.pc\" @ONLY)
  file(INSTALL \"${CMAKE_CURRENT_BINARY_DIR}/korvane.pc\"
       DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")"
  COMPONENT development)

# The Python module's install rules are in python/CMakeLists.txt.

# korvane, the second program: its binary, man page and bash completion, in the korvane component.
if(TARGET korvane AND KORVANE_IN_DEFAULT_BUILD)
  install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT korvane)
  install(FILES man/korvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT korvane)
  if(NOT CMAKE_CROSSCOMPILING)
    install(FILES completion/korvane.bash RENAME korvane
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT korvane)
  endif()
endif()

# Debian packages: one for each install component, each named and described here. Extended
# descriptions are wrapped to fit 80 columns.
set(KORVANE_PACKAGE_CONTACT "Korvane authors <korvane@example.org>" CACHE STRING
  "Maintainer of the Debian packages, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${KORVANE_PACKAGE_CONTACT}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Where dpkg-shlibdeps finds libkorvane.so.1 for the Python module; the dependency on
# libkorvane1 is then written by hand.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR}/src/lib)
set(CPACK_COMPONENTS_ALL)

# korvane_debian_package(COMPONENT PACKAGE SECTION SUMMARY DESCRIPTION): the install component
# COMPONENT becomes the package PACKAGE.
macro(korvane_debian_package component package section summary description)
  string(TOUPPER ${component} korvane_component)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  set(CPACK_DEBIAN_${korvane_component}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${korvane_component}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${korvane_component}_DESCRIPTION "${summary}\n${description}")
endmacro()

korvane_debian_package(korvane korvane utils
  "detect and convert Lithuanian text in legacy 8-bit charsets"
  "vrk tells which of five legacy 8-bit charsets (772/774/775, 770,
771/773/KBL, Latin-7 and Latin-4) a Lithuanian text file is in, with a
ranked report, and converts files between them, or to plain ASCII, by
replacing only the codes of the 18 national letters. Files are converted
in place, through a backup that is never overwritten, or as a filter
from standard input to standard output.
.
korvane converts whole files, every character, between UTF-8 and the
Baltic, Cyrillic and Western code pages of DOS, Windows and ISO (CP770 to
CP775, ISO-8859-13, Windows-1257 and the others korvane charsets lists), a
folder at a time, choosing each file's code page by the library's verdict
and replacing files safely.")

set(korvane_library_description
  "libkorvane tells which legacy 8-bit code page a text is in (the Lithuanian
ones: 770 to 775, ISO-8859-13, Windows-1257 and ISO-8859-4; and the pages
of Latvian, Polish, Russian, German and English it tells them from), or
that it is ASCII, UTF-8, mojibake, binary or not clear, and converts it:
between the Lithuanian charsets by their 18 letter codes, and to and from
UTF-8 with every byte of each code page.")
set(korvane_same_library "libkorvane1 (= ${PROJECT_VERSION})")

korvane_debian_package(library libkorvane1 libs
  "Lithuanian text in legacy 8-bit charsets - shared library"
  "${korvane_library_description}
.
This package holds the shared library.")
# DEBIAN/shlibs and DEBIAN/symbols, so that packages linking the library depend on this version
# or later, and the ldconfig trigger; the maintainer scripts CPack writes to run ldconfig are
# dropped after packing (DebianLibraryScripts.cmake), the trigger does their work. The shlibs
# line is written here rather than by CPack, which would look for a soname in every shared
# object of every package, the Python extension's too.
get_target_property(korvane_soversion korvane_shared SOVERSION)
set(korvane_shlibs ${PROJECT_BINARY_DIR}/debian/shlibs)
file(WRITE ${korvane_shlibs}
  "libkorvane ${korvane_soversion} ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
  ${korvane_shlibs} ${KORVANE_DEBIAN_SYMBOLS} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian/triggers)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianLibraryScripts.cmake)

korvane_debian_package(development libkorvane-dev libdevel
  "Lithuanian text in legacy 8-bit charsets - development files"
  "${korvane_library_description}
.
This package holds the C header with its man page libkorvane(3), the
static library, korvane.pc for pkg-config and the CMake package for
find_package(Korvane).")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${korvane_same_library}")

if(TARGET korvane_python)
  korvane_debian_package(python python3-korvane python
    "Lithuanian text in legacy 8-bit charsets - Python 3 module"
    "${korvane_library_description}
.
This package holds the Python 3 module korvane, which also registers
codecs for the code pages Python lacks: cp770, cp771, kbl, cp772, cp773
and cp774.")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "${korvane_same_library}, ${KORVANE_PYTHON_PACKAGE_DEPENDS}")
endif()

# The staging step gives each package its documentation (copyright, changelog from NEWS.md),
# compresses the man pages and strips the binaries as Debian does.
set(CPACK_KORVANE_NEWS_FILE ${CMAKE_CURRENT_SOURCE_DIR}/NEWS.md)
set(CPACK_KORVANE_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianStaging.cmake)
include(CPack)
