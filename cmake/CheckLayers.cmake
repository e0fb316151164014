# Fails when a file includes, directly or through other project files, anything its layer may not:
#   cmake -DSOURCE_DIR=<root of a clone> -DROOTS=<file> -P cmake/CheckLayers.cmake
# What a folder reaches is what its target links: ROOTS holds the include roots each folder's
# target compiles with (tests/layers/CMakeLists.txt takes them from the targets), and an include is
# resolved as the compiler resolves it there (a quoted name beside the including file first, then
# the roots, for <...> too). Checked here is what the compiler does not see or refuse: every file
# under src/ and include/ and every C++ file under tests/, fuzz/, bench/, whole (each branch of
# each #if, compiled or not); no project file reached outside the folder and its roots (a relative
# path climbs nowhere); the headers a file names itself, if no project file, in its layer's header
# sets (so a project file of a layer the target does not link fails outside "any"); and a backend
# header (in a folder under src/platform/) reached only from its own folder or as an exception.

cmake_minimum_required(VERSION 3.25)

# The header sets each folder (or file) may name; the longest matching folder wins, and a file
# under src/ or include/ that no row covers fails.
set(layer_rows
  "src/core                    | std-pure intrinsics"
  "src/lib                     | std c-std"
  "src/vrk                     | std"
  "src/korvane                 | std c-std third-party"
  "src/platform                | std"
  "src/platform/posix          | any"
  "src/platform/win32          | any"
  "include/korvane             | c-std"
  "include/korvane/korvane.hpp | std c-std"
  "tests                       | any"
  "fuzz                        | any"
  "bench                       | any"
)
set(backend_folder "src/platform/")
# The files beside the backends that reach a backend header: the entry points' UTF-16 helper.
set(backend_exceptions
  "src/vrk/wide_main.cpp|src/platform/win32/utf16_names.h"
  "src/korvane/wide_main.cpp|src/platform/win32/utf16_names.h"
)

# The C++ and C standard libraries; what reaches files, streams, signals or the process is I/O,
# which the pure core does not do.
set(std_headers
  algorithm any array atomic barrier bit bitset cassert cctype cerrno cfenv cfloat charconv
  chrono cinttypes climits clocale cmath codecvt compare complex concepts condition_variable
  coroutine csetjmp csignal cstdarg cstddef cstdint cstdio cstdlib cstring ctime cuchar cwchar
  cwctype deque exception execution expected filesystem flat_map flat_set format forward_list
  fstream functional future generator initializer_list iomanip ios iosfwd iostream istream
  iterator latch limits list locale map mdspan memory memory_resource mutex new numbers numeric
  optional ostream print queue random ranges ratio regex scoped_allocator semaphore set
  shared_mutex source_location span spanstream sstream stack stacktrace stdexcept stdfloat
  stop_token streambuf string string_view syncstream system_error thread tuple type_traits
  typeindex typeinfo unordered_map unordered_set utility valarray variant vector version)
set(io_headers
  cstdio cwchar csignal clocale locale ctime chrono condition_variable future mutex thread
  stop_token semaphore latch barrier shared_mutex filesystem fstream iostream istream ostream
  iomanip ios streambuf syncstream print stacktrace codecvt)
set(c-std_headers
  assert.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h
  signal.h stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h time.h
  uchar.h wchar.h wctype.h)
# Each header set as a pattern: std and c-std their lists, std-pure std without I/O; any; the
# compiler's intrinsics (vector instructions, no library behind them); korvane's third parties.
set(std-pure_headers ${std_headers})
list(REMOVE_ITEM std-pure_headers ${io_headers})
foreach(header_set IN ITEMS std std-pure c-std)
  list(JOIN ${header_set}_headers "|" alternatives)
  string(REPLACE "." "\\." alternatives "${alternatives}")
  set(pattern_of_${header_set} "^(${alternatives})$")
endforeach()
set(pattern_of_any ".")
set(pattern_of_intrinsics "^([a-z0-9]*intrin\\.h|arm_neon\\.h|wasm_simd128\\.h)$")
set(pattern_of_third-party "^(CLI|nlohmann)/")

if(NOT SOURCE_DIR OR NOT ROOTS)
  message(FATAL_ERROR "Usage: cmake -DSOURCE_DIR=<root of a clone> -DROOTS=<file> -P CheckLayers.cmake")
endif()
file(REAL_PATH "${SOURCE_DIR}" root)
# ROOTS: a line "base|<the source folder the roots were taken in>", then "folder|root|root..." for
# each folder; roots are taken relative to base, so the roots of the project's targets apply to
# any tree shaped like it, and roots outside it (the build's own folders) resolve nothing here.
file(STRINGS "${ROOTS}" roots_lines)
list(POP_FRONT roots_lines base_line)
string(REGEX REPLACE "^base\\|" "" roots_base "${base_line}")
set(roots_folders "")
foreach(line IN LISTS roots_lines)
  string(REPLACE "|" ";" fields "${line}")
  list(POP_FRONT fields folder)
  set(relative "")
  list(REMOVE_ITEM fields "")
  list(REMOVE_DUPLICATES fields)
  foreach(path IN LISTS fields)
    file(RELATIVE_PATH path "${roots_base}" "${path}")
    if(NOT path MATCHES "^\\.\\./" AND NOT IS_ABSOLUTE "${path}")
      list(APPEND relative "${path}")
    endif()
  endforeach()
  list(APPEND roots_folders "${folder}")
  set_property(GLOBAL PROPERTY "layers_roots:${folder}" "${relative}")
endforeach()

# The longest of folders (a list) that path lies in or is, or empty.
function(longest_folder path folders result)
  set(best "")
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}" length)
    string(LENGTH "${best}" best_length)
    string(FIND "${path}" "${folder}/" at)
    if((path STREQUAL folder OR at EQUAL 0) AND length GREATER best_length)
      set(best "${folder}")
    endif()
  endforeach()
  set(${result} "${best}" PARENT_SCOPE)
endfunction()

set(row_folders "")
foreach(row IN LISTS layer_rows)
  string(REGEX MATCH "^ *([^ |]+) *\\| *([^|]*[^ |]) *$" parsed "${row}")
  if(NOT parsed)
    message(FATAL_ERROR "Malformed row in the layer table: ${row}")
  endif()
  list(APPEND row_folders "${CMAKE_MATCH_1}")
  set_property(GLOBAL PROPERTY "layers_sets:${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
endforeach()

# A path relative to the root when the file lies inside it; else the real absolute path.
function(project_path file result)
  file(REAL_PATH "${file}" real)
  file(RELATIVE_PATH relative "${root}" "${real}")
  if(relative MATCHES "^\\.\\./" OR IS_ABSOLUTE "${relative}")
    set(${result} "${real}" PARENT_SCOPE)
  else()
    set(${result} "${relative}" PARENT_SCOPE)
  endif()
endfunction()

# The include directives of a file, as a list of "line|<name>" or "line|\"name\"" entries; a
# directive whose operand is neither (a macro) gives "line|?operand". Continued lines are spliced
# first. Comments are not removed but stepped over where they may hide a directive (before the
# hash, or between it and the word), so a directive inside a comment counts too: a finding on a
# commented-out include fails safe, and neither a comment opener in a string nor a comment before
# a directive hides one.
function(read_includes path result)
  # A byte order mark may open the file; the directive after it counts.
  file(READ "${root}/${path}" start LIMIT 3 HEX)
  if(start STREQUAL "efbbbf")
    file(READ "${root}/${path}" text OFFSET 3)
  else()
    file(READ "${root}/${path}" text)
  endif()
  # Characters that CMake lists treat specially become harmless ones.
  string(REPLACE "\r" "" text "${text}")
  string(REPLACE "\\\n" "" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE "\\" "/" text "${text}")
  # Form feeds and vertical tabs are blanks to the preprocessor too.
  string(ASCII 11 12 other_blanks)
  string(REGEX REPLACE "[${other_blanks}]" " " text "${text}")
  set(comment "/\\*([^*]|\\*+[^*/])*\\*+/")
  set(blank "([ \t]|${comment})*")
  set(entries "")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    set(operand "")
    # Whatever ends a comment may stand before the hash: the end of one begun on an earlier line.
    set(directive "^(.*\\*/)?${blank}(#|%:)${blank}(include_next|include|import)")
    if(line MATCHES "${directive}([^a-zA-Z0-9_].*|)$")
      string(REGEX REPLACE "${directive}" "" operand "${line}")
    elseif(line MATCHES "^[ \t]*(export[ \t]+)?import[ \t]*([<\"].*)$")
      set(operand "${CMAKE_MATCH_2}")
    endif()
    string(REGEX REPLACE "${comment}" " " operand "${operand}")
    string(STRIP "${operand}" operand)
    if(NOT operand STREQUAL "")
      if(operand MATCHES "^(<[^>]+>|\"[^\"]+\")")
        list(APPEND entries "${number}|${CMAKE_MATCH_1}")
      else()
        list(APPEND entries "${number}|?${operand}")
      endif()
    endif()
  endforeach()
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# The includes of a project file resolved through roots (a list), memoised for each set of roots:
# "line|spelling|project:PATH" or "line|spelling|header:NAME" or "line|spelling|computed".
function(resolved_includes path roots result)
  set(key "layers_known:${roots}:${path}")
  get_property(known GLOBAL PROPERTY "${key}" SET)
  if(known)
    get_property(entries GLOBAL PROPERTY "${key}")
    set(${result} "${entries}" PARENT_SCOPE)
    return()
  endif()
  set(entries "")
  if(NOT IS_ABSOLUTE "${path}")
    read_includes("${path}" directives)
    get_filename_component(directory "${root}/${path}" DIRECTORY)
    foreach(directive IN LISTS directives)
      string(REGEX MATCH "^([0-9]+)\\|(.*)$" parsed "${directive}")
      set(number "${CMAKE_MATCH_1}")
      set(spelling "${CMAKE_MATCH_2}")
      if(spelling MATCHES "^\\?")
        list(APPEND entries "${number}|${spelling}|computed")
        continue()
      endif()
      string(REGEX REPLACE "^[<\"](.*)[>\"]$" "\\1" name "${spelling}")
      set(candidates "")
      if(spelling MATCHES "^\"")
        list(APPEND candidates "${directory}/${name}")
      endif()
      foreach(include_root IN LISTS roots)
        list(APPEND candidates "${root}/${include_root}/${name}")
      endforeach()
      set(target "header:${name}")
      foreach(candidate IN LISTS candidates)
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
          # A file outside the tree (a third-party header through the build's links) is a header.
          project_path("${candidate}" found)
          if(NOT IS_ABSOLUTE "${found}")
            set(target "project:${found}")
          endif()
          break()
        endif()
      endforeach()
      list(APPEND entries "${number}|${spelling}|${target}")
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY "${key}" "${entries}")
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# Checks one file against its row; appends the findings to the global list.
function(check_file path)
  longest_folder("${path}" "${row_folders}" folder)
  if(folder STREQUAL "")
    set_property(GLOBAL APPEND PROPERTY layers_findings
      "${path}: no layer rule covers this file; add its folder to cmake/CheckLayers.cmake")
    return()
  endif()
  get_property(sets GLOBAL PROPERTY "layers_sets:${folder}")
  separate_arguments(sets)
  list(JOIN sets " " sets_text)
  # The roots of the folder's target; the folder itself is reached too (tests/ and its kind).
  longest_folder("${path}" "${roots_folders}" target_folder)
  if(target_folder STREQUAL "")
    # A program this build leaves out (korvane without CLI11): nothing compiles it here.
    set_property(GLOBAL APPEND PROPERTY layers_unbuilt "${folder}")
    return()
  endif()
  get_property(roots GLOBAL PROPERTY "layers_roots:${target_folder}")
  set(reach "${target_folder}" ${roots})
  list(REMOVE_DUPLICATES reach)
  list(JOIN reach " " reach_text)
  # Breadth first through the project files reached; each remembers the chain that led to it.
  set(queue "${path}")
  set(seen "${path}")
  set_property(GLOBAL PROPERTY "layers_via:${path}" "")
  while(queue)
    list(POP_FRONT queue current)
    get_property(via GLOBAL PROPERTY "layers_via:${current}")
    resolved_includes("${current}" "${roots}" entries)
    foreach(entry IN LISTS entries)
      string(REGEX MATCH "^([0-9]+)\\|(.*)\\|([a-z]+)(:(.*))?$" parsed "${entry}")
      set(number "${CMAKE_MATCH_1}")
      set(spelling "${CMAKE_MATCH_2}")
      set(kind "${CMAKE_MATCH_3}")
      set(target "${CMAKE_MATCH_5}")
      set(where "${via}${current}:${number}: ${spelling}")
      if(kind STREQUAL "computed")
        set_property(GLOBAL APPEND PROPERTY layers_findings
          "${where}: an include that names no file cannot be checked")
      elseif(kind STREQUAL "header")
        # The headers a file names itself are its own layer's business; a project file reached
        # further down was checked against its own row.
        if(current STREQUAL path)
          set(allowed OFF)
          foreach(header_set IN LISTS sets)
            if(NOT DEFINED "pattern_of_${header_set}")
              message(FATAL_ERROR "Unknown header set in the layer table: ${header_set}")
            elseif(target MATCHES "${pattern_of_${header_set}}")
              set(allowed ON)
            endif()
          endforeach()
          if(NOT allowed)
            set_property(GLOBAL APPEND PROPERTY layers_findings
              "${where}: not a header ${folder} may include (${sets_text}) nor in ${reach_text}")
          endif()
        endif()
      else()
        longest_folder("${target}" "${reach}" within)
        # A backend's own folder: the one below src/platform/ that the header lies in.
        string(REGEX MATCH "^${backend_folder}[^/]+/" backend "${target}")
        if(within STREQUAL "")
          set_property(GLOBAL APPEND PROPERTY layers_findings
            "${where} is ${target}, outside what ${path} may include (${reach_text})")
        elseif(backend AND NOT current MATCHES "^${backend}"
               AND NOT "${current}|${target}" IN_LIST backend_exceptions)
          set_property(GLOBAL APPEND PROPERTY layers_findings
            "${where} is the backend header ${target}; only ${backend} includes it")
        endif()
        if(NOT target IN_LIST seen AND NOT within STREQUAL "")
          list(APPEND seen "${target}")
          list(APPEND queue "${target}")
          set_property(GLOBAL PROPERTY "layers_via:${target}" "${via}${current} -> ")
        endif()
      endif()
    endforeach()
  endwhile()
endfunction()

set(checked "")
foreach(folder IN ITEMS src include)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${root}/${folder}/*")
  list(FILTER found EXCLUDE REGEX "(^|/)CMakeLists\\.txt$|\\.(cmake|md|txt)$")
  list(APPEND checked ${found})
endforeach()
foreach(folder IN ITEMS tests fuzz bench)
  file(GLOB_RECURSE found LIST_DIRECTORIES false RELATIVE "${root}" "${root}/${folder}/*")
  list(FILTER found INCLUDE REGEX "\\.(h|hh|hpp|hxx|inc|inl|ipp|c|cc|cpp|cxx)$")
  list(APPEND checked ${found})
endforeach()
list(SORT checked)

set(core_files ${checked})
list(FILTER core_files INCLUDE REGEX "^src/core/")
if(NOT core_files)
  message(FATAL_ERROR "${root}: no src/core/ found; SOURCE_DIR must be the root of a clone")
endif()

foreach(path IN LISTS checked)
  if(NOT IS_DIRECTORY "${root}/${path}")
    check_file("${path}")
  endif()
endforeach()

get_property(findings GLOBAL PROPERTY layers_findings)
list(LENGTH checked file_count)
if(findings)
  list(REMOVE_DUPLICATES findings)
  list(LENGTH findings finding_count)
  foreach(finding IN LISTS findings)
    message("${finding}")
  endforeach()
  message(FATAL_ERROR "${finding_count} finding(s): includes that break the layers.")
endif()
get_property(unbuilt GLOBAL PROPERTY layers_unbuilt)
if(unbuilt)
  list(REMOVE_DUPLICATES unbuilt)
  message(STATUS "Not built here, so not checked: ${unbuilt}")
endif()
message(STATUS "Layers hold: ${file_count} files checked")
