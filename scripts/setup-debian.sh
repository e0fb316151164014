#!/usr/bin/env bash
# Installs what building Korvane needs on Debian, asking apt only for what is missing (through
# sudo unless run as root).
# Usage: scripts/setup-debian.sh         the compiler, CMake, Ninja and the two header-only
#                                        libraries korvane uses: enough to build both programs
#                                        and the library
#        scripts/setup-debian.sh --web   also what the page and the npm package need to build
#                                        and test (the web stage), and nothing else
#        scripts/setup-debian.sh --all   also everything the whole test suite uses
set -euo pipefail

all=false
web=false
case ${1:-} in
  '') ;;
  --all) all=true web=true ;;
  --web) web=true ;;
  *)
    echo "usage: $0 [--web | --all]" >&2
    exit 2
    ;;
esac

# korvane's command line (CLI11) and JSON output (nlohmann-json) are header-only and small.
packages=(cmake ninja-build g++ libcli11-dev nlohmann-json3-dev)
if $all; then
  # The unit and end-to-end tests; korvane's JSON Lines checked against its schema by a
  # validator written apart from the program.
  packages+=(libgtest-dev python3-jsonschema)
  # The same tests again as the user nobody, from a checkout nobody may not search (setfacl).
  packages+=(acl)
  # The man page, bash completion and Debian package tests, and the package checks.
  packages+=(man-db groff-base mandoc dpkg-dev file bash-completion lintian)
  # The kernel benchmarks, built with the release preset, and the peers bench/run.sh times and
  # bench/classes.py measures.
  packages+=(libbenchmark-dev hyperfine ripgrep enca uchardet python3-chardet time)
  # The instruction counts the suite compares with bench/instruction-baselines.txt.
  packages+=(valgrind)
  # The fuzz targets: clang with its libFuzzer and sanitizer runtimes.
  packages+=(clang libclang-rt-14-dev)
  # The verdict's accuracy measurement (bench/accuracy.sh), the mixed-archive test and the
  # generators of the language and word tables: Lithuanian prose and words, German, English, French, Polish,
  # Czech, Latvian and Russian word lists, manual pages in German, Polish and Russian, read at
  # run time only.
  packages+=(python3 gimp-help-lt hunspell-lt wngerman wamerican wfrench wpolish hunspell-cs
    hunspell-lv hunspell-ru manpages-de manpages-pl manpages-ru)
  # The Windows build and its end-to-end run under Wine.
  packages+=(g++-mingw-w64-x86-64-posix wine64)
  # The cross builds for arm64, s390x and i686, GoogleTest's sources to build for them, and
  # qemu-user to run their tests.
  packages+=(g++-aarch64-linux-gnu g++-s390x-linux-gnu g++-i686-linux-gnu googletest qemu-user)
  # The formatting check and clang-tidy (run-clang-tidy comes with clang-tidy).
  packages+=(clang-format clang-tidy)
  # libkorvane: the examples built against the installed library (a C compiler, pkg-config,
  # iconv from libc-bin to compare with), and the Python module with its tests, for Debian's own
  # python3: installed with pip into a fresh venv, built as a wheel, its types checked by mypy.
  packages+=(gcc pkgconf libc-bin pybind11-dev python3-dev python3-pytest python3-venv
    python3-build mypy)
fi
if $web; then
  # The browser build and its tests: emscripten (with Debian's node), Chromium driven headless by
  # playwright-core from npm, with a font for its screenshots; iconv (libc-bin), Python's
  # zipfile and unzip to check what the page and the package give (against the release build's
  # korvane, whose preset builds its tests with GoogleTest); npm itself where no other Node
  # installation brings it.
  packages+=(emscripten chromium fonts-dejavu-core nodejs libc-bin python3 unzip libgtest-dev)
  command -v npm >/dev/null || packages+=(npm)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
"${sudo[@]}" apt-get update
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
  "${missing[@]}"
