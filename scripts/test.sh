#!/usr/bin/env bash
# Installs what the tests need, configures, builds and runs every test: the
# normal build, then the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, then a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
log=$(mktemp)
trap 'rm -f "$log"' EXIT

scripts/install-deps.sh test
# Everything the install tests use is installed now: a missing tool fails
# its test instead of skipping it.
export NODEBELL_REQUIRE_TOOLS=1

echo "== Build and test"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" | tee -a "$log"

echo "== Build and test under AddressSanitizer and UndefinedBehaviorSanitizer"
# Any report stops the test that raised it. verify_asan_link_order=0 lets the
# end-to-end tests preload libfaketime ahead of the sanitizer runtime. This
# build uses the default compiler (g++): under clang's AddressSanitizer
# runtime libfaketime recurses into clock_gettime at start-up and hangs.
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:verify_asan_link_order=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build-sanitize -G Ninja -DNODEBELL_SANITIZE=ON -DNODEBELL_BUILD_BENCH=OFF >/dev/null
cmake --build build-sanitize -j "$jobs"
ctest --test-dir build-sanitize --output-on-failure -j "$jobs" | tee -a "$log"

echo "== Fuzz every target briefly"
scripts/fuzz.sh "${NODEBELL_FUZZ_SECONDS:-20}"

# One closing line for both test runs together.
awk '/tests passed, .* tests failed out of/ { failed += $4; total += $NF }
     END { printf "all test runs: %d passed, %d failed\n", total - failed, failed }' "$log"
