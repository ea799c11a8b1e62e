#!/usr/bin/env bash
# Builds the DOS edition: build-dos/NODEBELL.EXE, a real-mode MZ program
# for a 386 or later with a floating-point unit, from the sources of the
# host programs' run with the DOS host (src/host/dos_*). Installs the
# compiler (Debian's g++-i686-linux-gnu) and fast_float's header where
# missing. The linker's map is build-dos/NODEBELL.map.
#
# With NODEBELL_WERROR=ON in the environment (the test command sets it), a
# warning in Nodebell's own code fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh dos
cmake -S . -B build-dos -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/dos-i386.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DNODEBELL_BUILD_TESTS=OFF -DNODEBELL_BUILD_BENCH=OFF \
  -DNODEBELL_WERROR="${NODEBELL_WERROR:-OFF}" >/dev/null
cmake --build build-dos -j"${NODEBELL_JOBS:-8}" --target nodebell_dos
ls -l build-dos/NODEBELL.EXE
