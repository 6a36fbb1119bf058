#!/usr/bin/env bash
# Builds the Debian package of the three programs, their manual pages and the
# README into build-package/, without the tests. Install it with
#   sudo apt install ./build-package/episodes_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --package
# Warnings are not errors for a build to install: a newer compiler may warn
# where ours does not.
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DEPISODES_TESTS=OFF -DEPISODES_WERROR=OFF >/dev/null
cmake --build build-package -j "$(nproc)"
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/episodes_*.deb
