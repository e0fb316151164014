#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the examples against the installed
# library only: the C example through pkg-config (shared, and static with --static), both
# examples through find_package(Korvane) (shared, and the C one with Korvane::korvane_static,
# in a C and C++ project and in a C one).
# Each must name the sample's code page and write the UTF-8 iconv writes.
set -u
cmake=$1 build=$2 work=$3 source=$4 libdir=$5
sample=$source/samples/laiskas-775.txt codepage=cp775 iconv_name=CP775
# Compiler flags for the examples besides their own (a sanitizer build's, say).
read -ra extra <<<"${KORVANE_EXAMPLE_FLAGS:-}"
fail() {
  printf '%s\n' "$@"
  exit 1
}

rm -rf "$work" && mkdir -p "$work" || exit 1
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  fail "cmake --install failed:" "$(cat "$work/install.log")"
for header in korvane.h korvane.hpp; do
  [ -e "$prefix/include/korvane/$header" ] || fail "no $header installed"
done
iconv -f "$iconv_name" -t UTF-8 "$sample" >"$work/expected.txt" || fail "iconv failed"

export PKG_CONFIG_PATH=$prefix/$libdir/pkgconfig
export PKG_CONFIG_LIBDIR=$PKG_CONFIG_PATH
pkg-config --exists korvane || fail "pkg-config does not find korvane in $PKG_CONFIG_PATH"
header_version=$(sed -n 's/^#define KORVANE_VERSION_STRING "\(.*\)"$/\1/p' \
  "$prefix/include/korvane/korvane.h")
[ "$(pkg-config --modversion korvane)" = "$header_version" ] ||
  fail "korvane.pc says version $(pkg-config --modversion korvane), the header $header_version"
read -ra cflags <<<"$(pkg-config --cflags korvane)"
read -ra libs <<<"$(pkg-config --libs korvane)"
# The static library, with what it needs besides (Libs.private) linked as usual.
static_libs=()
for flag in $(pkg-config --static --libs korvane); do
  case $flag in
    -lkorvane) static_libs+=("-Wl,-Bstatic" -lkorvane "-Wl,-Bdynamic") ;;
    *) static_libs+=("$flag") ;;
  esac
done
compile() {
  "$@" >>"$work/compile.log" 2>&1 || fail "failed: $*" "$(cat "$work/compile.log")"
}
compile cc "${extra[@]}" -std=c99 -Wall -Wextra -pedantic -Werror "${cflags[@]}" "$source/examples/to_utf8.c" \
  "${libs[@]}" -o "$work/pc_c"
compile c++ "${extra[@]}" -std=c++20 -Wall -Wextra -Werror "${cflags[@]}" "$source/examples/to_utf8.cpp" \
  "${libs[@]}" -o "$work/pc_cpp"
compile cc "${extra[@]}" -std=c99 -Wall -Wextra -pedantic -Werror "${cflags[@]}" "$source/examples/to_utf8.c" \
  "${static_libs[@]}" -o "$work/pc_c_static"

"$cmake" -S "$source/examples" -B "$work/examples" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="${extra[*]}" -DCMAKE_CXX_FLAGS="${extra[*]}" \
  >"$work/examples.log" 2>&1 ||
  fail "configuring the examples failed:" "$(cat "$work/examples.log")"
"$cmake" --build "$work/examples" >>"$work/examples.log" 2>&1 ||
  fail "building the examples failed:" "$(cat "$work/examples.log")"

# A project in C alone: the static library's target must bring the C++ runtime itself.
mkdir -p "$work/c_only_source" || exit 1
cat >"$work/c_only_source/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.16)
project(KorvaneInC LANGUAGES C)
find_package(Korvane 1.0 REQUIRED)
add_executable(to_utf8_static "$source/examples/to_utf8.c")
target_link_libraries(to_utf8_static PRIVATE Korvane::korvane_static)
EOF
{
  "$cmake" -S "$work/c_only_source" -B "$work/c_only" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_C_FLAGS="${extra[*]}" && "$cmake" --build "$work/c_only"
} >"$work/c_only.log" 2>&1 || fail "the C-only project failed:" "$(cat "$work/c_only.log")"

for program in pc_c pc_cpp pc_c_static examples/to_utf8 examples/to_utf8_cpp \
  examples/to_utf8_static c_only/to_utf8_static; do
  binary=$work/$program
  needed=$(readelf -d "$binary" | grep -c 'NEEDED.*libkorvane')
  case $program in
    *static) [ "$needed" -eq 0 ] || fail "$program needs libkorvane at run time" ;;
    *) [ "$needed" -eq 1 ] || fail "$program does not need libkorvane.so.1" ;;
  esac
  out=$work/$(basename "$program").utf8
  verdict=$(LD_LIBRARY_PATH=$prefix/$libdir "$binary" "$sample" "$out" 2>&1) ||
    fail "$program failed: $verdict"
  grep -q "^$sample: $codepage " <<<"$verdict" || fail "$program printed: $verdict"
  cmp "$out" "$work/expected.txt" || fail "$program wrote other UTF-8 than iconv"
done
