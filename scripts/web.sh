#!/usr/bin/env bash
# The adventure as a web page: installs what is missing (emscripten, node,
# Chromium from Debian; the page's browser terminal and zip library, pinned by
# web/package-lock.json), builds the four programs into one WebAssembly module
# and the page into build-web/site/, then serves that folder on 127.0.0.1.
#   web.sh            build, then serve on 127.0.0.1:$PORT (8080 by default)
#   web.sh --build    build only
#   web.sh --test     build, then run the unit suites under node and the
#                     page's plays in headless Chromium
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-serve}
case "$mode" in
  serve | --build | --test) ;;
  *) echo "usage: web.sh [--build | --test]" >&2; exit 2 ;;
esac

bash scripts/setup.sh --web
# Debian's emscripten finds its JavaScript parser among Debian's node modules,
# which a node from elsewhere does not look in by itself.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The page's parts from the npm registry, exactly as the lock file has them.
if [ ! -f web/node_modules/.package-lock.json ] || [ web/package-lock.json -nt web/node_modules/.package-lock.json ]; then
  (cd web && npm ci --no-audit --no-fund --loglevel=error)
fi

# The page's tests compare its screens with the model of a native build.
model=""
if [ "$mode" = --test ]; then
  cmake -S . -B build-web/native -G Ninja -DCMAKE_BUILD_TYPE=Release -DEPISODES_TESTS=OFF -DEPISODES_WERROR=OFF >/dev/null
  cmake --build build-web/native -j "$(nproc)" --target web_screen_model
  model=$PWD/build-web/native/bin/web_screen_model
fi
emcmake cmake -S . -B build-web -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel -DEPISODES_SCREEN_MODEL="$model" >/dev/null
cmake --build build-web -j "$(nproc)"

case "$mode" in
  --build) echo "The page is in build-web/site/ (open build-web/site/index.html, or put the folder on any static host)." ;;
  --test) (cd build-web && ctest --output-on-failure -j "$(nproc)" --timeout 600) ;;
  serve)
    port=${PORT:-8080}
    echo "Serving the adventure at http://127.0.0.1:$port/ (Ctrl-C stops it)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
    ;;
esac
