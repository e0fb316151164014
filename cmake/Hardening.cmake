# Hardening of the programs and libraries built for Linux, as Debian builds its own packages:
# fortified libc calls, stack protector, position-independent executables, read-only relocations
# bound at start. Builds without optimisation get no _FORTIFY_SOURCE, which needs it.
option(KORVANE_HARDENING "Build with Debian's hardening flags (not for Windows builds)" ON)
if(KORVANE_HARDENING AND NOT WIN32)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-fstack-protector-strong
                      "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro,-z,now)
endif()
