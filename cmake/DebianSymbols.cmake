# Writes the Debian symbols file of the shared library: every exported call under its symbol
# version (korvane_detect@KORVANE_1.0), with the version node itself, each available from the
# release of its node (KORVANE_1.1: 1.1.0), the experimental ones from this release.
# cmake -DNM=... -DLIBRARY=... -DSONAME=... -DPACKAGE=... -DDEV_PACKAGE=... -DVERSION=... -DOUTPUT=... -P DebianSymbols.cmake
execute_process(COMMAND ${NM} -D --defined-only "${LIBRARY}" OUTPUT_VARIABLE listing
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm -D failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${listing}")
set(symbols)
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^.* " "" symbol "${line}")
  # nm writes the default version as name@@NODE; the symbols file names it name@NODE.
  string(REPLACE "@@" "@" symbol "${symbol}")
  if(symbol MATCHES "^KORVANE_[A-Z0-9.]+$")
    set(symbol "${symbol}@${symbol}")
  elseif(NOT symbol MATCHES "@")
    set(symbol "${symbol}@Base")
  endif()
  list(APPEND symbols "${symbol}")
endforeach()
list(SORT symbols)
set(text "${SONAME} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${DEV_PACKAGE}\n")
foreach(symbol IN LISTS symbols)
  # A call under a numbered node (KORVANE_1.0) is there from that release on; the rest (the
  # experimental node, unversioned names) from this one.
  set(since "${VERSION}")
  if(symbol MATCHES "@KORVANE_([0-9]+)\\.([0-9]+)$")
    set(since "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.0")
  endif()
  string(APPEND text " ${symbol} ${since}\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
