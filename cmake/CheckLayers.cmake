# Fails when a file includes, directly or through other project files, anything its layer may not:
#   cmake -DSOURCE_DIR=<root of a clone> -P cmake/CheckLayers.cmake
# Every file under src/ and include/ (and every C++ file under tests/, fuzz/, bench/) is read,
# whether or not anything compiles it. Includes are resolved as the compiler does: a quoted name
# beside the including file first, then in src/ and include/, the build's include folders (also
# for <...>, since -I folders come before the system ones). Each file's reach is followed through
# every project file it includes; the headers it names itself that are not project files must
# belong to the header sets of its layer. An include that cannot be resolved counts as a header
# of that name, so a name that only another -I folder would find fails outside "any".

cmake_minimum_required(VERSION 3.25)

# The layers: folder (or file), project paths it may reach, header sets it may name. The longest
# matching folder wins; a file under src/ or include/ that no row covers fails. The backends reach
# the interface headers and unopened_entry.h, the one helper they share.
set(layer_rows
  "src/core            | src/core/                                               | std-pure intrinsics"
  "src/lib             | src/lib/ src/core/ include/korvane/                     | std c-std"
  "src/vrk             | src/vrk/ src/core/ src/platform/                        | std"
  "src/vrk/wide_main.cpp | src/vrk/ src/core/ src/platform/ src/platform/win32/utf16_names.h | std"
  "src/korvane         | src/korvane/ include/korvane/ src/platform/             | std c-std third-party"
  "src/korvane/wide_main.cpp | src/korvane/ include/korvane/ src/platform/ src/platform/win32/utf16_names.h | std c-std third-party"
  "src/platform        | src/platform/                                           | std"
  "src/platform/posix  | src/platform/file_services.h src/platform/replace_file.h src/platform/standard_streams.h src/platform/interrupt_watch.h src/platform/tree_walk.h src/platform/unopened_entry.h src/platform/posix/ | any"
  "src/platform/win32  | src/platform/file_services.h src/platform/replace_file.h src/platform/standard_streams.h src/platform/interrupt_watch.h src/platform/tree_walk.h src/platform/unopened_entry.h src/platform/win32/ | any"
  "include/korvane     | include/korvane/                                        | c-std"
  "include/korvane/korvane.hpp | include/korvane/korvane.h                     | std c-std"
  "tests               | tests/ src/ include/                                    | any"
  "fuzz                | fuzz/ src/ include/                                     | any"
  "bench               | bench/ src/ include/                                    | any"
)
# Whatever a row allows, a backend header (a file in a folder under src/platform/) is reached
# only from src/platform/ itself, or from a file whose row names that header exactly.
set(backend_folder "src/platform/")
# The include roots of the layers, as their targets export them.
set(include_roots src/core src/platform src/lib src/vrk src/korvane include tests/support)

# The C++ standard library; std-pure leaves out what reaches files, streams, signals or the
# process, since the pure core does no I/O.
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
set(c_headers
  assert.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h setjmp.h
  signal.h stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h time.h
  uchar.h wchar.h wctype.h)
# Compiler intrinsics: vector instructions, no library behind them.
set(intrinsic_header_pattern "^([a-z0-9]*intrin\\.h|arm_neon\\.h|wasm_simd128\\.h)$")
set(third_party_header_pattern "^(CLI|nlohmann)/")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "Usage: cmake -DSOURCE_DIR=<root of a clone> -P CheckLayers.cmake")
endif()
file(REAL_PATH "${SOURCE_DIR}" root)

function(header_in_set name header_set result)
  set(in OFF)
  if(header_set STREQUAL "any")
    set(in ON)
  elseif(header_set STREQUAL "std")
    if(name IN_LIST std_headers)
      set(in ON)
    endif()
  elseif(header_set STREQUAL "std-pure")
    if(name IN_LIST std_headers AND NOT name IN_LIST io_headers)
      set(in ON)
    endif()
  elseif(header_set STREQUAL "c-std")
    if(name IN_LIST c_headers)
      set(in ON)
    endif()
  elseif(header_set STREQUAL "intrinsics")
    if(name MATCHES "${intrinsic_header_pattern}")
      set(in ON)
    endif()
  elseif(header_set STREQUAL "third-party")
    if(name MATCHES "${third_party_header_pattern}")
      set(in ON)
    endif()
  else()
    message(FATAL_ERROR "Unknown header set in the layer table: ${header_set}")
  endif()
  set(${result} ${in} PARENT_SCOPE)
endfunction()

# The row for a project path: "folder|reach|sets", or empty.
function(row_for path result)
  set(best "")
  set(best_length -1)
  foreach(row IN LISTS layer_rows)
    string(REGEX REPLACE "[ \t]+" " " row "${row}")
    string(REGEX MATCH "^ *([^ |]+) *\\| *([^|]*[^ |]) *\\| *([^|]*[^ |]) *$" parsed "${row}")
    if(NOT parsed)
      message(FATAL_ERROR "Malformed row in the layer table: ${row}")
    endif()
    set(folder "${CMAKE_MATCH_1}")
    set(fields "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}")
    string(LENGTH "${folder}" length)
    string(FIND "${path}" "${folder}/" at)
    if((path STREQUAL folder OR at EQUAL 0) AND length GREATER best_length)
      set(best "${fields}")
      set(best_length ${length})
    endif()
  endforeach()
  set(${result} "${best}" PARENT_SCOPE)
endfunction()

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
# directive whose operand is neither (a macro) gives "line|?operand". Lines are read after
# splicing continued lines, and both with and without comments, so that neither a comment before
# a directive nor a comment opener inside a string hides one.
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
  # Comments blanked, keeping the line count so that line numbers still match.
  set(plain "")
  set(rest "${text}")
  while(1)
    string(FIND "${rest}" "/*" start)
    string(FIND "${rest}" "//" line_start)
    if(start EQUAL -1 AND line_start EQUAL -1)
      string(APPEND plain "${rest}")
      break()
    endif()
    if(start EQUAL -1 OR (NOT line_start EQUAL -1 AND line_start LESS start))
      string(SUBSTRING "${rest}" 0 ${line_start} before)
      string(APPEND plain "${before}")
      string(SUBSTRING "${rest}" ${line_start} -1 rest)
      string(FIND "${rest}" "\n" end)
      if(end EQUAL -1)
        break()
      endif()
      string(SUBSTRING "${rest}" ${end} -1 rest)
    else()
      string(SUBSTRING "${rest}" 0 ${start} before)
      string(APPEND plain "${before} ")
      math(EXPR after "${start} + 2")
      string(SUBSTRING "${rest}" ${after} -1 rest)
      string(FIND "${rest}" "*/" end)
      if(end EQUAL -1)
        break()
      endif()
      string(SUBSTRING "${rest}" 0 ${end} comment)
      string(REGEX REPLACE "[^\n]" "" newlines "${comment}")
      string(APPEND plain "${newlines}")
      math(EXPR after "${end} + 2")
      string(SUBSTRING "${rest}" ${after} -1 rest)
    endif()
  endwhile()
  set(entries "")
  foreach(version IN ITEMS text plain)
    string(REPLACE "\n" ";" lines "${${version}}")
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      set(operand "")
      if(line MATCHES "^[ \t]*(#|%:)[ \t]*(include_next|include|import)([^a-zA-Z0-9_].*|)$")
        set(operand "${CMAKE_MATCH_3}")
      elseif(line MATCHES "^[ \t]*(export[ \t]+)?import[ \t]*([<\"].*)$")
        set(operand "${CMAKE_MATCH_2}")
      endif()
      if(NOT operand STREQUAL "")
        string(STRIP "${operand}" operand)
        if(operand MATCHES "^(<[^>]+>|\"[^\"]+\")")
          list(APPEND entries "${number}|${CMAKE_MATCH_1}")
        else()
          list(APPEND entries "${number}|?${operand}")
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES entries)
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

# The resolved includes of a project file, memoised: "line|spelling|project:PATH" or
# "line|spelling|header:NAME" or "line|spelling|computed".
function(resolved_includes path result)
  get_property(known GLOBAL PROPERTY "layers_known:${path}" SET)
  if(known)
    get_property(entries GLOBAL PROPERTY "layers_known:${path}")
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
      foreach(include_root IN LISTS include_roots)
        list(APPEND candidates "${root}/${include_root}/${name}")
      endforeach()
      set(target "header:${name}")
      foreach(candidate IN LISTS candidates)
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
          project_path("${candidate}" found)
          set(target "project:${found}")
          break()
        endif()
      endforeach()
      list(APPEND entries "${number}|${spelling}|${target}")
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY "layers_known:${path}" "${entries}")
  set(${result} "${entries}" PARENT_SCOPE)
endfunction()

function(path_in_reach path reach result)
  set(in OFF)
  foreach(allowed IN LISTS reach)
    if(allowed MATCHES "/$")
      string(FIND "${path}" "${allowed}" at)
      if(at EQUAL 0)
        set(in ON)
      endif()
    elseif(path STREQUAL allowed)
      set(in ON)
    endif()
  endforeach()
  set(${result} ${in} PARENT_SCOPE)
endfunction()

# Checks one file against its row; appends the findings to the global list.
function(check_file path)
  row_for("${path}" row)
  if(row STREQUAL "")
    set_property(GLOBAL APPEND PROPERTY layers_findings
      "${path}: no layer rule covers this file; add its folder to cmake/CheckLayers.cmake")
    return()
  endif()
  string(REPLACE "|" ";" row "${row}")
  list(GET row 0 folder)
  list(GET row 1 reach)
  list(GET row 2 sets)
  separate_arguments(reach)
  separate_arguments(sets)
  list(JOIN reach " " reach_text)
  list(JOIN sets " " sets_text)
  string(FIND "${path}" "${backend_folder}" at)
  set(in_platform OFF)
  if(at EQUAL 0)
    set(in_platform ON)
  endif()
  # Breadth first through the project files reached; each remembers the chain that led to it.
  set(queue "${path}")
  set(seen "${path}")
  set_property(GLOBAL PROPERTY "layers_via:${path}" "")
  set(files 0)
  while(queue)
    list(POP_FRONT queue current)
    get_property(via GLOBAL PROPERTY "layers_via:${current}")
    resolved_includes("${current}" entries)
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
            header_in_set("${target}" "${header_set}" in)
            if(in)
              set(allowed ON)
            endif()
          endforeach()
          if(NOT allowed)
            set_property(GLOBAL APPEND PROPERTY layers_findings
              "${where}: not a header ${folder} may include (${sets_text})")
          endif()
        endif()
      else()
        path_in_reach("${target}" "${reach}" allowed)
        string(FIND "${target}" "${backend_folder}" platform_at)
        string(REPLACE "${backend_folder}" "" below_platform "${target}")
        if(NOT allowed)
          set_property(GLOBAL APPEND PROPERTY layers_findings
            "${where} is ${target}, outside what ${folder} may include (${reach_text})")
        elseif(platform_at EQUAL 0 AND below_platform MATCHES "/" AND NOT in_platform
               AND NOT target IN_LIST reach)
          set_property(GLOBAL APPEND PROPERTY layers_findings
            "${where} is the backend header ${target}; only src/platform/ includes a backend")
        endif()
        if(NOT target IN_LIST seen AND allowed)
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
message(STATUS "Layers hold: ${file_count} files checked")
