#!/usr/bin/env bash
# A Windows stage of the test command: builds Nodebell and its unit tests
# for Windows (scripts/build-windows.sh TARGET --tests) and runs them under
# Wine, then nodebell.exe end to end, also with Wine set to report older
# Windows versions. Both are driven by nodebell_wine_tests of the Linux
# build (build/, which scripts/test.sh builds first): the unit tests run in a
# pseudo-terminal, where Wine gives them a console, so that the console's
# own tests run too.
#
#   scripts/test-windows.sh [win64|win32]
#
#   win64   (the default) the 64-bit program under wine64, the clock frozen
#           by libfaketime
#   win32   the 32-bit program, for Windows XP on, under 32-bit Wine; the
#           clock frozen by the i386 shim of tests/wine (libfaketime does not
#           reach the 64-bit time calls of 32-bit Wine)
#
# Fails when a test fails or when either part ran no test. Its last line, in
# ctest's form, counts the tests of both parts for the test command's total.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

target=${1:-win64}
case $target in
  win64)
    build=build-windows unit_build=build-windows loader=/usr/lib/wine/wine64
    ;;
  win32)
    build=build-win32 unit_build=build-win32/unit-tests loader=/usr/lib/wine/wine
    # A 32-bit prefix, as on 32-bit Windows: every program Wine starts for
    # the tests (its console among them) is 32-bit too, so that the i386
    # clock preloaded into them is never offered to a 64-bit one.
    export WINEARCH=win32
    ;;
  *) echo "usage: scripts/test-windows.sh [win64|win32]" >&2; exit 2 ;;
esac

scripts/build-windows.sh "$target" --tests
[ -x build/tests/wine/nodebell_wine_tests ] ||
  { echo "test-windows.sh: build/tests/wine/nodebell_wine_tests is missing (build build/ first)"; exit 1; }

# The prefix lives in the build tree. It is made, and a wineserver started,
# before any test runs, all with their output to /dev/null: Wine's background
# services started from inside a test would hold the test's output open.
export WINEPREFIX=$root/$build/wine-prefix WINEDEBUG=-all
wineserver=/usr/lib/wine/wineserver
# A server left from an earlier run of this prefix is stopped first, so that
# the one started here is the persistent one.
mkdir -p "$WINEPREFIX"
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -p >/dev/null 2>&1
"$loader" wineboot -i >/dev/null 2>&1
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT

unit=$unit_build/tests/unit-tests.xml
e2e=$build/wine-tests.xml
rm -f "$unit" "$e2e"
NODEBELL_WINDOWS_TARGET=$target NODEBELL_WINDOWS_BUILD=$root/$build \
  NODEBELL_WINDOWS_UNIT_TESTS=$root/$unit_build/tests NODEBELL_WINE=$loader \
  build/tests/wine/nodebell_wine_tests --gtest_output="xml:$e2e"

# The runners' own counts: tests, failures and skipped tests of each report
# (a test skipped for want of a processor feature is not run, and not
# counted; the console's own tests may not be skipped, which the unit tests'
# driver checks).
counts() {
  [ -f "$1" ] || { echo "0 0 0"; return; }
  echo "$(sed -n 's/.*<testsuites tests="\([0-9]*\)" failures="\([0-9]*\)".*/\1 \2/p' "$1" |
          head -n 1) $(grep -c 'result="skipped"' "$1" || true)"
}
read -r unitTests unitFailures unitSkipped < <(counts "$unit")
read -r e2eTests e2eFailures e2eSkipped < <(counts "$e2e")
echo "Windows ($target) unit tests under Wine: $unitTests, $unitFailures failed," \
  "$unitSkipped not run; nodebell.exe under Wine: $e2eTests, $e2eFailures failed"
if [ "${unitTests:-0}" -eq 0 ] || [ "${e2eTests:-0}" -eq 0 ]; then
  echo "test-windows.sh: a part of the Windows stage ran no test"
  exit 1
fi
[ "$e2eSkipped" -eq 0 ] || { echo "test-windows.sh: $e2eSkipped tests of nodebell.exe were skipped"; exit 1; }
total=$((unitTests - unitSkipped + e2eTests))
failed=$((unitFailures + e2eFailures))
echo "$(( (total - failed) * 100 / total ))% tests passed, $failed tests failed out of $total"
[ "$failed" -eq 0 ]
