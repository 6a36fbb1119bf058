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
  -DEPISODES_TESTS=OFF -DEPISODES_WERROR=OFF -DEPISODES_GAMES_LAYOUT=ON >/dev/null
cmake --build build-package -j "$(nproc)"
rm -f build-package/episodes_*.deb
# cpack's progress is noise, but its output is the only reason given when it fails.
log=$(cd build-package && cpack -G DEB 2>&1) || { echo "$log"; echo "package.sh: cpack failed" >&2; exit 1; }
ls build-package/episodes_*.deb
