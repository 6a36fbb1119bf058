#!/usr/bin/env bash
# Installs what playing needs, builds the programs (no tests), and plays the
# demo adventure: its DOS batch file, demo/ADVENT.BAT, run by runbat in a fresh
# copy of the demo folder (drive C:), so saves and hand-off files never land in
# the sources.
set -euo pipefail
cd "$(dirname "$0")/.."
# The episodes draw their screens by placing the cursor, which a terminal
# such as TERM=dumb cannot do: told before anything is installed or built.
if [ "${TERM:-dumb}" = dumb ]; then
  echo "The adventure needs a terminal that can place the cursor; this one"
  echo "(TERM is dumb or not set) cannot. Run bash scripts/play.sh again in a"
  echo "terminal window such as xterm, GNOME Terminal or Konsole."
  exit 1
fi
# The adventure plays in the usual default window of 80x24 (the repair asks
# for its 25th row when it starts): a smaller one is told so before
# anything is installed or built.
if [ -t 0 ] && [ -t 1 ]; then
  read -r rows columns < <(stty size)
  if [ "$rows" -lt 24 ] || [ "$columns" -lt 80 ]; then
    echo "Your terminal window is $columns columns by $rows rows; the adventure needs"
    echo "80 columns by 24 rows. Make the window larger (or its font smaller) and run"
    echo "bash scripts/play.sh again."
    exit 1
  fi
fi

bash scripts/setup.sh
# A build of its own, so that a developer's build/ keeps its tests; warnings
# are not errors here, since a newer compiler may warn where ours does not.
cmake -S . -B build-play -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DEPISODES_TESTS=OFF -DEPISODES_WERROR=OFF >/dev/null
cmake --build build-play -j "$(nproc)"

root=$(pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/adventure.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp demo/ADVENT.BAT demo/QUIT.BAT "$work/"
cd "$work"
# The episodes are found beside runbat; demo/bin holds the adventure's quit
# command for a countdown that still asks the system's shell for it.
PATH="$root/demo/bin:$PATH" "$root/build-play/bin/runbat" ADVENT.BAT "$@"
