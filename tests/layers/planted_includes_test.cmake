# The layer check on small planted trees: a clean tree passes, and every way of reaching outside
# a layer fails, naming the file the include was planted in. The trees are checked with the include
# roots of the project's own targets (ROOTS), so a link that let a layer reach another it must not
# (the core linked into korvane) makes a case below pass, and this test fail.
#   cmake -DCHECK=cmake/CheckLayers.cmake -DROOTS=<layer_roots.txt> -DWORK=<scratch folder>
#         -P planted_includes_test.cmake
cmake_minimum_required(VERSION 3.25)

# A tree shaped like the project's, with one file per layer.
set(clean_tree
  "src/core/kernels/high_bytes.h|#pragma once\n#include <cstdint>\n#include <emmintrin.h>\n"
  "src/core/detect/byte_histogram.h|#pragma once\n#include <array>\n#include \"kernels/high_bytes.h\"\n"
  "src/core/detect/charset_report.cpp|#include \"byte_histogram.h\"\n#include \"detect/byte_histogram.h\"\n// #include <cstdio> in a comment\nconst char* s = \"#include <cstdio>\"\n"
  "src/platform/file_services.h|#pragma once\n#include <string>\n"
  "src/platform/posix/posix_names.h|#pragma once\n#include <unistd.h>\n"
  "src/platform/posix/file_services_posix.cpp|#include <fcntl.h>\n#include \"file_services.h\"\n#include \"posix/posix_names.h\"\n"
  "src/platform/win32/utf16_names.h|#pragma once\n#include <windows.h>\n"
  "src/vrk/console.h|#pragma once\n#include \"file_services.h\"\n#include \"detect/byte_histogram.h\"\n"
  "src/vrk/wide_main.cpp|#include \"win32/utf16_names.h\"\n#include \"console.h\"\n"
  "include/korvane/korvane.h|#include <stddef.h>\n"
  "src/lib/version_api.cpp|#include \"korvane/korvane.h\"\n#include \"detect/byte_histogram.h\"\n"
  "src/korvane/main.cpp|#include <CLI/CLI.hpp>\n#include \"korvane/korvane.h\"\n#include \"file_services.h\"\n"
  "src/korvane/wide_main.cpp|#include \"win32/utf16_names.h\"\n#include \"korvane/korvane.h\"\n"
  "tests/core/histogram_test.cpp|#include <gtest/gtest.h>\n#include <unistd.h>\n#include \"detect/byte_histogram.h\"\n"
)

# Each case: name | file | text appended to it (created when missing).
set(header "src/core/detect/byte_histogram.h")
set(cases
  "program header in a core header|${header}|#include \"console.h\"\n"
  "platform header in a core header|${header}|#include \"file_services.h\"\n"
  "climbing out by a relative path|${header}|#include \"../../vrk/console.h\"\n"
  "climbing out and back|${header}|#include \"kernels/../../vrk/console.h\"\n"
  "backslashes|${header}|#include \"..\\..\\vrk\\console.h\"\n"
  "angle brackets on a project file|${header}|#include <console.h>\n"
  "spaces around the hash|${header}|  #  include \"console.h\"\n"
  "a comment before the directive|${header}|/* note */ #include \"console.h\"\n"
  "the end of a comment begun above|${header}|/* a note\n   ends here */ #include \"console.h\"\n"
  "a comment between the hash and the word|${header}|# /* note */ include \"console.h\"\n"
  "a directive split over two lines|${header}|#inc\\\nlude \"console.h\"\n"
  "the digraph for the hash|${header}|%:include \"console.h\"\n"
  "a comment opener in a string|${header}|const char* s = \"/*\"\n#include <unistd.h>\n// */\n"
  "include_next|${header}|#include_next <console.h>\n"
  "a header unit import|${header}|import <cstdio>\n"
  "a system header in the core|${header}|#include <unistd.h>\n"
  "stdio in the core|${header}|#include <cstdio>\n"
  "windows.h in the core|${header}|#include <windows.h>\n"
  "a name no folder has|${header}|#include \"program.h\"\n"
  "a computed include|${header}|#define HEADER \"console.h\"\n#include HEADER\n"
  "an unlisted core file with stdio|src/core/detect/table.inc|#include <cstdio>\n"
  "a backend header in the program|src/vrk/console.h|#include \"posix/posix_names.h\"\n"
  "a backend header in a test|tests/core/histogram_test.cpp|#include \"posix/posix_names.h\"\n"
  "the UTF-16 helper outside the entry point|src/vrk/console.h|#include \"win32/utf16_names.h\"\n"
  "a backend through the platform header|src/platform/file_services.h|#include \"posix/posix_names.h\"\n"
  "one backend in the other|src/platform/posix/file_services_posix.cpp|#include \"win32/utf16_names.h\"\n"
  "the program in the library|src/lib/version_api.cpp|#include \"console.h\"\n"
  "the core in the public header|include/korvane/korvane.h|#include \"detect/byte_histogram.h\"\n"
  "the UTF-16 helper elsewhere in the second program|src/korvane/main.cpp|#include \"win32/utf16_names.h\"\n"
  "the core in the second program|src/korvane/main.cpp|#include \"detect/byte_histogram.h\"\n"
  "a folder without a rule|src/extra/tool.cpp|#include <string>\n"
)

function(make_tree folder)
  file(REMOVE_RECURSE "${folder}")
  foreach(entry IN LISTS clean_tree)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} path)
    math(EXPR start "${bar} + 1")
    string(SUBSTRING "${entry}" ${start} -1 text)
    file(WRITE "${folder}/${path}" "${text}")
  endforeach()
endfunction()

function(run_check folder result output)
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DSOURCE_DIR=${folder}" "-DROOTS=${ROOTS}" -P "${CHECK}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(${result} "${status}" PARENT_SCOPE)
  set(${output} "${out}" PARENT_SCOPE)
endfunction()

set(failures "")
make_tree("${WORK}/clean")
run_check("${WORK}/clean" status output)
if(NOT status EQUAL 0)
  list(APPEND failures "the clean tree fails:\n${output}")
endif()

# A build without korvane (no CLI11) has no roots for its folder, and checks nothing there.
file(STRINGS "${ROOTS}" korvane_roots REGEX "^src/korvane[|]")
if(NOT korvane_roots)
  list(FILTER cases EXCLUDE REGEX "[|]src/korvane/")
endif()
set(number 0)
foreach(case IN LISTS cases)
  math(EXPR number "${number} + 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 path)
  list(SUBLIST fields 2 -1 plant)
  list(JOIN plant "|" plant)
  set(folder "${WORK}/case${number}")
  make_tree("${folder}")
  file(APPEND "${folder}/${path}" "${plant}")
  run_check("${folder}" status output)
  if(status EQUAL 0)
    list(APPEND failures "${name}: passes")
  elseif(NOT output MATCHES "${path}:[0-9]+: " AND NOT output MATCHES "${path}: no layer rule")
    list(APPEND failures "${name}: fails without naming ${path}:\n${output}")
  endif()
endforeach()

# A link in the core to a file of the program is the program's file.
make_tree("${WORK}/link")
file(CREATE_LINK "../../vrk/console.h" "${WORK}/link/src/core/detect/alias.h" RESULT linked SYMBOLIC)
if(linked EQUAL 0)
  file(APPEND "${WORK}/link/${header}" "#include \"detect/alias.h\"\n")
  run_check("${WORK}/link" status output)
  if(status EQUAL 0 OR NOT output MATCHES "is src/vrk/console.h")
    list(APPEND failures "a link to the program's file: ${output}")
  endif()
endif()

# A byte order mark before the directive, and a form feed before the hash.
make_tree("${WORK}/marks")
string(ASCII 239 187 191 mark)
string(ASCII 12 form_feed)
file(WRITE "${WORK}/marks/src/core/detect/marked.h" "${mark}#include \"console.h\"\n")
file(WRITE "${WORK}/marks/src/core/detect/fed.h" "${form_feed}#include \"console.h\"\n")
run_check("${WORK}/marks" status output)
if(status EQUAL 0 OR NOT output MATCHES "marked.h:1: " OR NOT output MATCHES "fed.h:1: ")
  list(APPEND failures "a byte order mark or a form feed hides a directive:\n${output}")
endif()

# A folder that is not a clone fails rather than passing on nothing.
file(MAKE_DIRECTORY "${WORK}/empty")
run_check("${WORK}/empty" status output)
if(status EQUAL 0)
  list(APPEND failures "a folder without src/core passes")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
list(LENGTH cases count)
message(STATUS "The clean tree passes; all ${count} planted includes fail")
