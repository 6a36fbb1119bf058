#!/usr/bin/env bash
# The seam between the programs and the machine is whole: the core, the
# terminal protocol and every program's logic compile for another machine
# (64-bit Windows, with Debian's mingw-w64 compiler) with only the core's and
# vt's include folders and programs/ on the include path, and with no
# warning (the project's warnings, as errors). Compiled only, never linked.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-seam
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DEPISODES_TESTS=OFF -DEPISODES_WERROR=ON >/dev/null
mapfile -t programs < <(cmake -P cmake/programs.cmake)
cmake --build "$dir" -j "$(nproc)" --target console_core console_vt "${programs[@]/%/_logic}"
echo "seam: the core, vt and the logic of ${programs[*]} compile for another machine without a warning"
