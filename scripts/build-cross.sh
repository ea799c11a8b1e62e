#!/usr/bin/env bash
# Builds Nodebell for Linux on ARM with Debian's cross compilers:
# build-TARGET/nodebell, linked statically, so that it needs nothing of the
# system it runs on.
#
#   scripts/build-cross.sh TARGET            # the program alone
#   scripts/build-cross.sh TARGET --tests    # and its tests, run under qemu-user
#
#   TARGET   aarch64   a Raspberry Pi 3, 4 or 5 with a 64-bit OS (Debian's arm64)
#            armhf     a Pi 2 or later with a 32-bit OS (ARMv7, hardware floating point)
#            armel     a Pi 1 or a Pi Zero (ARMv6; ARMv5TE code, software floating point)
#
# cmake/linux-TARGET.cmake is the toolchain file. Installs the cross compiler
# and qemu-user (and, with --tests, GoogleTest's sources) where missing. With
# --tests, GoogleTest is built for the target into build-TARGET/googletest
# once; then the unit tests run under qemu as the oldest processor the
# build is for (one program, its report in build-TARGET/tests/unit-tests.xml),
# and the program in list mode on a copy of the example node, whose bytes
# 115-116 must then read 01 00. The tests that run the built program in a
# terminal, install it or package it stay with the native build. The last
# line, in ctest's form, counts them for the test command; a test that the
# processor cannot run (a scan width it lacks) is named and counted as not
# run. Fails when a test fails or none ran.
#
# With NODEBELL_WERROR=ON in the environment (the test command sets it), a
# warning in Nodebell's own code fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: scripts/build-cross.sh aarch64|armhf|armel [--tests]" >&2
  exit 2
}
target=${1:-}
case $target in aarch64 | armhf | armel) ;; *) usage ;; esac
tests=OFF
case "${2:-}" in
  "") ;;
  --tests) tests=ON ;;
  *) usage ;;
esac

if [ $tests = ON ]; then
  scripts/install-deps.sh "cross-$target-test"
else
  scripts/install-deps.sh "cross-$target"
fi

toolchain=$root/cmake/linux-$target.cmake
build=build-$target
jobs=${NODEBELL_JOBS:-$(nproc)}
gtest=$root/$build/googletest
options=()
if [ $tests = ON ]; then
  scripts/build-googletest.sh "$toolchain" "$gtest"
  options+=(-DGTest_DIR="$gtest/lib/cmake/GTest")
fi

# A release build, as the release files are made: the tests run on the code
# as it ships, and without the debugging data, which nothing reads under the
# emulator, the build takes a fifth less time.
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DNODEBELL_STATIC=ON -DNODEBELL_BUILD_TESTS=$tests \
  -DNODEBELL_BUILD_BENCH=OFF -DNODEBELL_WERROR="${NODEBELL_WERROR:-OFF}" "${options[@]}" \
  >/dev/null
cmake --build "$build" -j "$jobs"
ls "$build/nodebell"
[ $tests = ON ] || exit 0

report=$build/tests/unit-tests.xml
log=$build/tests.log
rm -f "$report"
status=0
# A new session with no terminal: nothing of a test reaches the terminal
# this script runs in.
setsid -w ctest --test-dir "$build" --output-on-failure --no-tests=error </dev/null 2>&1 |
  tee "$log" || status=$?

# The unit test runner's own counts, and the tests it skipped by name.
attribute() { sed -n "s/.*<testsuites [^>]*\b$1=\"\([0-9]*\)\".*/\1/p" "$report" | head -n 1; }
unitTests=0 unitFailures=0 unitSkipped=0
if [ -f "$report" ]; then
  unitTests=$(attribute tests)
  unitFailures=$(($(attribute failures) + $(attribute errors)))
  unitSkipped=$(grep -c 'result="skipped"' "$report" || true)
  sed -n 's/.*<testcase name="\([^"]*\)".*result="skipped".*classname="\([^"]*\)".*/not run on this processor: \2.\1/p' \
    "$report"
fi
[ "${unitTests:-0}" -gt 0 ] || { echo "build-cross.sh: the unit tests of $target ran no test"; exit 1; }
# The example's run, a test of ctest's beside the unit tests.
example=failed
grep -qE '^ *[0-9/]+ Test +#[0-9]+: Example\.ListModeTurnsTheBellOn \.+ +Passed' "$log" &&
  example=passed
total=$((unitTests - unitSkipped + 1))
failed=$((unitFailures))
[ $example = passed ] || failed=$((failed + 1))
echo "$target under qemu: $unitTests unit tests, $unitFailures failed, $unitSkipped not run;" \
  "the example in list mode: $example"
echo "$(((total - failed) * 100 / total))% tests passed, $failed tests failed out of $total"
[ "$failed" -eq 0 ] && [ "$status" -eq 0 ]
