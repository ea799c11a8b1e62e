#!/usr/bin/env bash
# Builds the Debian package of Nodebell: build-package/nodebell_2.00_<arch>.deb.
#
#   scripts/package.sh
#   sudo dpkg -i build-package/nodebell_2.00_*.deb
#
# A release build of the program alone, installed under /usr by CPack;
# dpkg-shlibdeps (package dpkg-dev) works out the dependencies.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh package
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DNODEBELL_BUILD_TESTS=OFF -DNODEBELL_BUILD_BENCH=OFF >/dev/null
cmake --build build-package --target nodebell
(cd build-package && cpack -G DEB >cpack.log 2>&1) || { cat build-package/cpack.log; exit 1; }
ls build-package/nodebell_2.00_*.deb
