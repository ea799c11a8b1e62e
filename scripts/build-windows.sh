#!/usr/bin/env bash
# Builds Nodebell for Windows with mingw-w64: nodebell.exe, one statically
# linked file that needs no DLL beyond Windows' own.
#
#   scripts/build-windows.sh [win64|win32] [--tests]
#
#   win64    (the default) 64-bit Windows, from Vista on: build-windows/nodebell.exe
#   win32    32-bit Windows, from XP SP3 on, where NTVDM runs a DOS BBS:
#            build-win32/nodebell.exe
#   --tests  the unit tests too, to run under Wine (scripts/test-windows.sh)
#
# Installs the cross compiler (and, with --tests, Wine and GoogleTest's
# sources) where missing. With --tests, GoogleTest is built for Windows from
# Debian's sources into the build tree once, and the unit tests become
# tests/nodebell_unit_tests.exe there. The 64-bit build and its tests share
# one tree (cmake/mingw-w64-x86_64.cmake, the posix thread model). The
# 32-bit program is built with the win32 thread model
# (cmake/mingw-w64-i686.cmake), whose runtime imports nothing that XP lacks;
# GoogleTest needs the posix one, so its unit tests are a tree of their own,
# build-win32/unit-tests (cmake/mingw-w64-i686-posix.cmake).
#
# With NODEBELL_WERROR=ON in the environment (the test command sets it), a
# warning in Nodebell's own code fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: scripts/build-windows.sh [win64|win32] [--tests]" >&2
  exit 2
}
target=win64
tests=OFF
for argument in "$@"; do
  case $argument in
    win64 | win32) target=$argument ;;
    --tests) tests=ON ;;
    *) usage ;;
  esac
done

if [ $tests = ON ]; then
  scripts/install-deps.sh "$target-test"
else
  scripts/install-deps.sh "$target"
fi

jobs=${NODEBELL_JOBS:-$(nproc)}
if [ $target = win64 ]; then
  build=build-windows
  toolchain=$root/cmake/mingw-w64-x86_64.cmake
  tests_build=$build
  tests_toolchain=$toolchain
else
  build=build-win32
  toolchain=$root/cmake/mingw-w64-i686.cmake
  tests_build=$build/unit-tests
  tests_toolchain=$root/cmake/mingw-w64-i686-posix.cmake
fi

# configure TREE TOOLCHAIN TESTS [OPTION...]: a release build, as the zips
# are made: the tests run on the code as it ships, and without the debugging
# data, which nothing reads under Wine, the build takes a fifth less time.
# Configuring for Windows runs no Windows program, so Wine is not needed
# here; every step that may start Wine sets WINEPREFIX first
# (scripts/test-windows.sh).
configure() {
  local tree=$1 file=$2 with_tests=$3
  shift 3
  cmake -S . -B "$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$file" \
    -DCMAKE_BUILD_TYPE=Release -DNODEBELL_BUILD_TESTS="$with_tests" \
    -DNODEBELL_BUILD_BENCH=OFF -DNODEBELL_WERROR="${NODEBELL_WERROR:-OFF}" "$@" >/dev/null
}

if [ $tests = ON ]; then
  gtest=$root/$tests_build/googletest
  scripts/build-googletest.sh "$tests_toolchain" "$gtest"
  configure "$tests_build" "$tests_toolchain" ON -DGTest_DIR="$gtest/lib/cmake/GTest"
  if [ "$tests_build" != "$build" ]; then
    cmake --build "$tests_build" -j "$jobs" --target nodebell_unit_tests
  fi
fi
if [ "$tests_build" != "$build" ] || [ $tests = OFF ]; then
  configure "$build" "$toolchain" OFF
fi
cmake --build "$build" -j "$jobs"
ls "$build/nodebell.exe"
