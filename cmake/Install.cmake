# What `cmake --install` lays out, and the packages CPack builds from the same rules: on Linux
# the programs, their man pages and the bash completion, packed as Debian packages, one for each
# install component; on Windows the programs with a README and the licence, packed as a zip.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME korvane)
set(CPACK_PACKAGE_VENDOR "the Korvane authors")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)

if(WIN32)
  # The zip korvane-VERSION-win64.zip: the programs at the top of its folder, and the texts with
  # Windows line ends.
  set(VRK_WINDOWS_PROGRAMS vrk)
  install(TARGETS ${VRK_WINDOWS_PROGRAMS} RUNTIME DESTINATION .)
  configure_file(packaging/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/zip/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(LICENSE ${CMAKE_CURRENT_BINARY_DIR}/zip/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zip/README.txt ${CMAKE_CURRENT_BINARY_DIR}/zip/LICENSE.txt
          DESTINATION .)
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

# Debian packages: one for each install component, each named and described here. Extended
# descriptions are wrapped to fit 80 columns.
set(VRK_PACKAGE_CONTACT "Korvane authors <korvane@example.org>" CACHE STRING
  "Maintainer of the Debian packages, as Name <address>")
set(CPACK_PACKAGE_CONTACT "${VRK_PACKAGE_CONTACT}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENTS_ALL)

# korvane_debian_package(COMPONENT PACKAGE SECTION SUMMARY DESCRIPTION): the install component
# COMPONENT becomes the package PACKAGE.
macro(korvane_debian_package component package section summary description)
  string(TOUPPER ${component} vrk_component)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  set(CPACK_DEBIAN_${vrk_component}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${vrk_component}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${vrk_component}_DESCRIPTION "${summary}\n${description}")
endmacro()

korvane_debian_package(korvane korvane utils
  "detect and convert Lithuanian text in legacy 8-bit charsets"
  "vrk tells which of five legacy 8-bit charsets (772/774/775, 770,
771/773/KBL, Latin-7 and Latin-4) a Lithuanian text file is in, with a
ranked report, and converts files between them, or to plain ASCII, by
replacing only the codes of the 18 national letters. Files are converted
in place, through a backup that is never overwritten, or as a filter
from standard input to standard output.")

# The staging step gives each package its documentation (copyright, changelog from NEWS.md),
# compresses the man pages and strips the binaries as Debian does.
set(CPACK_VRK_NEWS_FILE ${CMAKE_CURRENT_SOURCE_DIR}/NEWS.md)
set(CPACK_VRK_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianStaging.cmake)
include(CPack)
