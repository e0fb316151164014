#!/usr/bin/env bash
# Installs what building and testing vrk needs on Debian, asking apt only for what is missing.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev)
# The man page, bash completion and Debian package tests.
packages+=(man-db groff-base dpkg-dev file bash-completion)
# The kernel benchmarks, built with the release preset.
packages+=(libbenchmark-dev)
# The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
packages+=(clang libclang-rt-14-dev)
# The verdict's accuracy measurement (bench/accuracy.sh): Lithuanian prose and words, German,
# French, Polish and Czech word lists, read at run time only.
packages+=(python3 gimp-help-lt hunspell-lt wngerman wfrench wpolish hunspell-cs)
# The Windows build and its end-to-end run under Wine.
packages+=(g++-mingw-w64-x86-64-posix wine64)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
