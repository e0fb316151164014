# What `cmake --install` lays out: the program, its man page and, on hosts that run the built
# program, the bash completion; and the Debian package CPack builds from the same rules.
include(GNUInstallDirs)

install(TARGETS vrk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/vrk.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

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
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
endif()

# korvane, the second program: its binary, man page and bash completion, in the korvane component.
if(TARGET korvane AND KORVANE_IN_DEFAULT_BUILD)
  install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT korvane)
  install(FILES man/korvane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT korvane)
  if(NOT CMAKE_CROSSCOMPILING)
    install(FILES completion/korvane.bash RENAME korvane
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions COMPONENT korvane)
  endif()
endif()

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
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Debian keeps man pages compressed and the licence in doc/; `cmake --install` does neither.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/DebianStaging.cmake)
include(CPack)
