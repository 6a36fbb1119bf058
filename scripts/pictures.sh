#!/usr/bin/env bash
# Draws the pictures of the README: runs the real binaries in an 80x25
# pseudo-terminal and writes their screens as SVG files into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" -j "$(nproc)" --target screen_pictures >/dev/null
mkdir -p docs
EPISODES_BIN=$(cd "$build/bin" && pwd) "$build/bin/screen_pictures" docs
