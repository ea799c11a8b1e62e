#!/usr/bin/env bash
# Builds the DOS edition and tests it in DOSBox against the Linux program:
#
#   scripts/test-dos.sh
#
# Installs what it needs where missing (the real-mode compiler, DOSBox,
# libfaketime), builds build-dos/NODEBELL.EXE (scripts/build-dos.sh), the
# DOS tools of the tests (tests/dosbox/build-tools.sh, into
# build-dosbox/tools/) and, in the normal build tree build/, the Linux
# program and the driver of the comparison
# (tests/dosbox/dosbox_agreement.cpp). The driver runs every case in one
# start of DOSBox, headless, then each again through the Linux program, and
# ends with their count in ctest's form. NODEBELL_DOS_FOLDERS and
# NODEBELL_DOS_SEED choose the number and the seed of the generated folders,
# NODEBELL_DOS_CYCLES DOSBox's speed (cycles=, "max" by default).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/install-deps.sh dos-test
scripts/build-dos.sh
tests/dosbox/build-tools.sh build-dosbox/tools

# The normal build's tree, as the test command's first stage configured it;
# configured here when this script runs alone.
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -G Ninja -DNODEBELL_BUILD_TESTS=ON -DNODEBELL_STATIC=ON \
    -DNODEBELL_WERROR="${NODEBELL_WERROR:-OFF}" >/dev/null
fi
cmake --build build -j "$jobs" --target nodebell_dosbox_agreement

build/tests/dosbox/nodebell_dosbox_agreement build-dos/NODEBELL.EXE build-dosbox/tools \
  build-dosbox/run
