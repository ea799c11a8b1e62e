#!/usr/bin/env bash
# Builds Nodebell and runs it in list mode on a copy of the example node, so
# the checked-in example stays as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh build
cmake -S . -B build -G Ninja -DNODEBELL_BUILD_TESTS=OFF -DNODEBELL_BUILD_BENCH=OFF >/dev/null
cmake --build build --target nodebell

run=build/example-run
rm -rf "$run"
cp -r examples "$run"
cd "$run"
../nodebell node1.cfg
