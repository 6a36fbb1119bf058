#!/usr/bin/env bash
# The seam between the programs and the machine is whole: the core, the
# terminal protocol and every program's logic compile for another machine
# (64-bit Windows, with Debian's mingw-w64 compiler) with only the core's and
# vt's include folders and programs/ on the include path, and with no
# warning (the project's warnings, as errors). Compiled only, never linked.
#   seam_check.sh [BUILD_DIR]   (build-seam by default; JOBS jobs, all cores by default)
# Every build with tests runs it as the ctest seam_check, in its own folder.
set -euo pipefail
dir=$(realpath -m "${1:-build-seam}")
cd "$(dirname "$0")/.."
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  { echo "seam_check: needs x86_64-w64-mingw32-g++-posix (g++-mingw-w64-x86-64-posix: scripts/setup.sh --test)" >&2; exit 1; }
cmake -S . -B "$dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DEPISODES_TESTS=OFF -DEPISODES_WERROR=ON >/dev/null
mapfile -t programs < <(cmake -P cmake/programs.cmake)
cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target console_core console_vt "${programs[@]/%/_logic}"
echo "seam: the core, vt and the logic of ${programs[*]} compile for another machine without a warning"
