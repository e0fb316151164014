# Writes the bash completion from its template, with the charset names the built program lists
# on its usage screen: the source names, and the name allowed only as the target.
execute_process(COMMAND "${VRK}" -? OUTPUT_VARIABLE screen RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${VRK} -? ended with status ${status}")
endif()
string(REPLACE "\r" "" screen "${screen}")
string(REGEX MATCH "Possible charset values:\n(.*)\nYou can also use `([^']*)' for <charset2>"
       found "${screen}")
if(NOT found)
  message(FATAL_ERROR "no charset names on the usage screen of ${VRK}")
endif()
set(KORVANE_TARGET_ONLY_CHARSETS "${CMAKE_MATCH_2}")
string(REGEX REPLACE "[ \n]+" " " KORVANE_SOURCE_CHARSETS "${CMAKE_MATCH_1}")
string(STRIP "${KORVANE_SOURCE_CHARSETS}" KORVANE_SOURCE_CHARSETS)
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
