#!/usr/bin/env bash
# Builds GoogleTest from Debian's sources (the googletest package,
# /usr/src/googletest) for the target of a CMake toolchain file and installs
# it under a prefix, once: a prefix that holds it already is left as it is.
# GoogleMock, which no test uses, is left out.
# The cross builds' tests use it (scripts/build-windows.sh,
# scripts/build-cross.sh), with -DGTest_DIR=PREFIX/lib/cmake/GTest.
#
#   scripts/build-googletest.sh TOOLCHAIN PREFIX
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: scripts/build-googletest.sh TOOLCHAIN PREFIX" >&2; exit 2; }
toolchain=$1 prefix=$2
[ -f "$prefix/lib/cmake/GTest/GTestConfig.cmake" ] && exit 0
echo "== GoogleTest for $(basename "$toolchain" .cmake)"
cmake -S /usr/src/googletest -B "$prefix-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
cmake --build "$prefix-build" -j "${NODEBELL_JOBS:-$(nproc)}" >/dev/null
cmake --install "$prefix-build" >/dev/null
