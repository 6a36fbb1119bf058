#!/usr/bin/env bash
# Installs what is missing, builds, and starts the demo adventure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j "$(nproc)"
exec bash demo/adventure.sh "$@"
