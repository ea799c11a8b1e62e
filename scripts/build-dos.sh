#!/usr/bin/env bash
# Builds the DOS edition: build-dos/NODEBELL.EXE, a real-mode MZ program
# for a 386 or later with a floating-point unit, from the sources of the
# host programs' run with the DOS host (src/host/dos_*). Installs the
# compiler (Debian's g++-i686-linux-gnu) where missing. The linker's map is
# build-dos/NODEBELL.map; the last line gives the program's size and where
# its memory goes, from the linker's symbols.
#
# With NODEBELL_WERROR=ON in the environment (the test command sets it), a
# warning in Nodebell's own code fails the build.
#
#   scripts/build-dos.sh [--out DIR] [--no-install-deps]
#
# --out builds in DIR instead of build-dos (scripts/package.sh builds the
# release's program so); --no-install-deps leaves the packages alone.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-dos
install_deps=yes
while [ $# -gt 0 ]; do
  case $1 in
    --out) out=$2; shift 2 ;;
    --no-install-deps) install_deps=no; shift ;;
    *) echo "usage: scripts/build-dos.sh [--out DIR] [--no-install-deps]" >&2; exit 2 ;;
  esac
done
[ "$install_deps" = yes ] && scripts/install-deps.sh dos
cmake -S . -B "$out" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/dos-i386.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel -DNODEBELL_BUILD_TESTS=OFF -DNODEBELL_BUILD_BENCH=OFF \
  -DNODEBELL_WERROR="${NODEBELL_WERROR:-OFF}" >/dev/null
cmake --build "$out" -j"${NODEBELL_JOBS:-8}" --target nodebell_dos
ls -l "$out/NODEBELL.EXE"

# The layout's figures (src/host/dos.ld): the code segment, then the data
# segment of 64 KiB (data, BSS, heap, stack); DOS gives the program its PSP
# and these two, and the copy of the environment before them.
declare -A at
while read -r value _ name; do at[$name]=$((16#$value)); done < <(
  i686-linux-gnu-nm "$out/nodebell_dos" |
    grep -E ' Nodebell(CodeParagraphs|DataEnd|BssEnd|HeapStart|HeapEnd|StackSize)$')
code=$((at[NodebellCodeParagraphs] * 16))
memory=$((256 + code + 65536))
echo "NODEBELL.EXE: $(stat -c %s "$out/NODEBELL.EXE") bytes; code $code, data ${at[NodebellDataEnd]}," \
  "BSS $((at[NodebellBssEnd] - at[NodebellDataEnd])), heap $((at[NodebellHeapEnd] - at[NodebellHeapStart]))," \
  "stack ${at[NodebellStackSize]}; in memory $memory bytes ($((memory / 1024)) KiB) with the PSP"
