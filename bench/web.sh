#!/usr/bin/env bash
# The web page's benchmark: builds the page (scripts/web.sh --build) and the
# native model it is compared with, then prints the page's size, its first
# line against a bare terminal page, bytes per frame against the native
# renderer, and CPU while an episode waits (bench/web/bench.js).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/web.sh --build >/dev/null
cmake -S . -B build-web/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DEPISODES_TESTS=OFF -DEPISODES_WERROR=OFF >/dev/null
cmake --build build-web/native --target web_screen_model >/dev/null
node bench/web/bench.js build-web/site build-web/native/bin/web_screen_model
