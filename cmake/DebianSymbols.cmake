# Writes the Debian symbols file of the shared library: every exported call, each available from
# this version on (the library is new; a call added later gets that later version here).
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
  list(APPEND symbols "${symbol}")
endforeach()
list(SORT symbols)
set(text "${SONAME} ${PACKAGE} #MINVER#\n* Build-Depends-Package: ${DEV_PACKAGE}\n")
foreach(symbol IN LISTS symbols)
  string(APPEND text " ${symbol}@Base ${VERSION}\n")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
