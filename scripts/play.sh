#!/usr/bin/env bash
# Installs what playing needs, builds the three programs (no tests) and starts
# the demo adventure. Arguments go to demo/adventure.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# A build of its own, so that a developer's build/ keeps its tests; warnings
# are not errors here, since a newer compiler may warn where ours does not.
cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DEPISODES_TESTS=OFF -DEPISODES_WERROR=OFF >/dev/null
cmake --build build-play -j "$(nproc)"
EPISODES_BIN=$PWD/build-play/bin exec bash demo/adventure.sh "$@"
