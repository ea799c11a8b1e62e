#!/usr/bin/env bash
# The Windows stage of the test command: builds Nodebell and its unit tests
# for Windows (scripts/build-windows.sh --tests) and runs them under Wine,
# then nodebell.exe end to end. Both are driven by nodebell_wine_tests of the
# Linux build (build/, which scripts/test.sh builds first): the unit tests
# run in a pseudo-terminal, where Wine gives them a console, so that the
# console's own tests run too.
#
# Fails when a test fails or when either part ran no test. Its last line, in
# ctest's form, counts the tests of both parts for the test command's total.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/build-windows.sh --tests
[ -x build/tests/wine/nodebell_wine_tests ] ||
  { echo "test-windows.sh: build/tests/wine/nodebell_wine_tests is missing (build build/ first)"; exit 1; }

# The prefix lives in the build tree. It is made, and a wineserver started,
# before any test runs, all with their output to /dev/null: Wine's background
# services started from inside a test would hold the test's output open.
export WINEPREFIX=$root/build-windows/wine-prefix WINEDEBUG=-all
wine64=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
# A server left from an earlier run of this prefix is stopped first, so that
# the one started here is the persistent one.
mkdir -p "$WINEPREFIX"
"$wineserver" -k >/dev/null 2>&1 || true
"$wineserver" -p >/dev/null 2>&1
"$wine64" wineboot -i >/dev/null 2>&1
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT

unit=build-windows/tests/unit-tests.xml
e2e=build-windows/wine-tests.xml
rm -f "$unit" "$e2e"
NODEBELL_WINDOWS_BUILD=$root/build-windows NODEBELL_WINE64=$wine64 \
  build/tests/wine/nodebell_wine_tests --gtest_output="xml:$e2e"

# The runners' own counts: tests and failures of each report.
counts() {
  [ -f "$1" ] || { echo "0 0"; return; }
  sed -n 's/.*<testsuites tests="\([0-9]*\)" failures="\([0-9]*\)".*/\1 \2/p' "$1" | head -n 1
}
read -r unitTests unitFailures < <(counts "$unit")
read -r e2eTests e2eFailures < <(counts "$e2e")
echo "Windows unit tests under Wine: $unitTests, $unitFailures failed;" \
  "nodebell.exe under Wine: $e2eTests, $e2eFailures failed"
if [ "${unitTests:-0}" -eq 0 ] || [ "${e2eTests:-0}" -eq 0 ]; then
  echo "test-windows.sh: a part of the Windows stage ran no test"
  exit 1
fi
total=$((unitTests + e2eTests))
failed=$((unitFailures + e2eFailures))
echo "$(( (total - failed) * 100 / total ))% tests passed, $failed tests failed out of $total"
[ "$failed" -eq 0 ]
