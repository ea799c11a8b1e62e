#!/usr/bin/env bash
# Builds Nodebell for 64-bit Windows with mingw-w64: build-windows/nodebell.exe,
# one statically linked file that needs no DLL beyond Windows' own.
#
#   scripts/build-windows.sh            # the program alone
#   scripts/build-windows.sh --tests    # and the unit tests, to run under Wine
#
# Installs the cross compiler (and, with --tests, Wine and GoogleTest's
# sources) where missing. With --tests, GoogleTest is built for Windows from
# Debian's sources into build-windows/googletest once, and the unit tests
# become build-windows/tests/nodebell_unit_tests.exe, which
# scripts/test-windows.sh runs under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

tests=OFF
case "${1:-}" in
  "") ;;
  --tests) tests=ON ;;
  *) echo "usage: scripts/build-windows.sh [--tests]"; exit 2 ;;
esac

if [ $tests = ON ]; then
  scripts/install-deps.sh windows-test
else
  scripts/install-deps.sh windows
fi

toolchain=$root/cmake/mingw-w64-x86_64.cmake
jobs=${NODEBELL_JOBS:-$(nproc)}
gtest=$root/build-windows/googletest
options=()
if [ $tests = ON ]; then
  if [ ! -f "$gtest/lib/cmake/GTest/GTestConfig.cmake" ]; then
    echo "== GoogleTest for Windows"
    cmake -S /usr/src/googletest -B build-windows/googletest-build -G Ninja \
      -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
    cmake --build build-windows/googletest-build -j "$jobs" >/dev/null
    cmake --install build-windows/googletest-build >/dev/null
  fi
  options+=(-DGTest_DIR="$gtest/lib/cmake/GTest")
fi

# Configuring for Windows runs no Windows program, so Wine is not needed
# here; every step that may start Wine sets WINEPREFIX first
# (scripts/test-windows.sh).
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNODEBELL_BUILD_TESTS=$tests -DNODEBELL_BUILD_BENCH=OFF \
  -DNODEBELL_WERROR="${NODEBELL_WERROR:-OFF}" "${options[@]}" >/dev/null
cmake --build build-windows -j "$jobs"
ls build-windows/nodebell.exe
