#!/usr/bin/env bash
# A short demo adventure around the three episodes. It does what the original
# batch script did: keeps the time left (DIEH hours, DIEM minutes) and the
# sound switch (SND) in environment variables, runs countdown after each scene
# with the minutes that passed, runs the batch file TEMP.BAT that an episode
# leaves behind, and tells the player what came of it.
#
# Usage: demo/adventure.sh [hours minutes [sound]]   (default: 1 10 1)
# The binaries are taken from $EPISODES_BIN (default build/bin); "quit" comes
# from demo/bin.
set -uo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
bin=${EPISODES_BIN:-$root/build/bin}
for program in countdown commrepair shootout; do
  if [ ! -x "$bin/$program" ]; then
    echo "Missing $bin/$program: build first (scripts/play.sh does it)." >&2
    exit 1
  fi
done

# ---- State the script keeps ------------------------------------------------------

export DIEH=${1:-1}
export DIEM=${2:-10}
export SND=${3:-1}
export PATH="$root/demo/bin:$PATH"   # the adventure's "quit" command

# The episodes read and write TEMP.BAT and TEMP.SET in the current folder.
work=$(mktemp -d "${TMPDIR:-/tmp}/adventure.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

say() { printf '%s\n' "$@"; }
# shellcheck source=demo/batch.sh
source "$root/demo/batch.sh"
pause() {
  if [ -t 0 ]; then
    read -r -p "   [Enter] " _ || true
  fi
}
trim() { local v=$1; v=${v#"${v%%[! ]*}"}; v=${v%"${v##*[! ]}"}; printf '%s' "$v"; }

# Shows the player the batch file an episode left, line by line, with any
# control character shown as "?".
show_handoff() {
  if [ ! -f TEMP.BAT ]; then
    say "   (no TEMP.BAT was left)"
    return 0
  fi
  local line
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    say "   TEMP.BAT: '${line//[[:cntrl:]]/?}'"
  done < TEMP.BAT
}

# Runs one episode; an episode stopped by Ctrl-C or by the end of its input
# writes no hand-off, and the adventure stops with it.
run_episode() {
  "$bin/$1" "${@:2}"
  local status=$?
  if [ "$status" -ne 0 ]; then
    say "" "The episode $1 was broken off (status $status); the adventure stops here."
    exit "$status"
  fi
}

# ---- The clock ---------------------------------------------------------------------

# Runs countdown with the minutes that passed and applies its TEMP.BAT; returns
# 1 when quit was run because time ran out.
tick_clock() {
  local minutes=$1
  rm -f TEMP.BAT QUIT.TXT
  say "" "-- $minutes minutes pass. (countdown $minutes)"
  run_episode countdown "$minutes"
  say ""
  if [ -f QUIT.TXT ]; then
    return 1
  fi
  show_handoff
  run_temp_bat
  say "   Time left: $(trim "${DIEH:-0}") h $(trim "${DIEM:-0}") min   (DIEH='${DIEH:-}' DIEM='${DIEM:-}')"
  return 0
}

# Real seconds spent in an episode become station minutes: two seconds a
# minute, and never less than five.
minutes_since() {
  local m=$(( (SECONDS - $1) / 2 ))
  [ "$m" -lt 5 ] && m=5
  printf '%s' "$m"
}

the_end() {
  say "" "== The end. ==" ""
  exit 0
}

# ---- The story ---------------------------------------------------------------------

clear
say "== OSTREL STATION ==" "" \
    "The station's reactor will fail in $DIEH h $DIEM min. You are Pelm, the last" \
    "engineer aboard. The chimes are $( [ "$(trim "$SND")" = 1 ] && echo on || echo off) (SND=$SND)." \
    "" "You climb the ladder to the communications deck."
pause
tick_clock 15 || the_end
pause

say "" "The communicator is smashed. Fit the chips on its three boards so that" \
    "every reading is right, then power it up."
pause
started=$SECONDS
rm -f TEMP.BAT
run_episode commrepair
pause
clear
show_handoff
unset COMMUNICATOR
run_temp_bat
if [ "$(trim "${COMMUNICATOR:-}")" = "A" ]; then
  say "The communicator crackles into life: a rescue ship answers. (COMMUNICATOR=A)"
  repaired=1
else
  say "The boards burn out. No one will hear you call. (COMMUNICATOR unset)"
  repaired=0
fi
tick_clock "$(minutes_since "$started")" || the_end
pause

say "" "On the way to the docking bay, Orun, the saboteur, blocks the corridor."
pause
started=$SECONDS
rm -f TEMP.BAT
run_episode shootout
pause
clear
show_handoff
unset ORUN
run_temp_bat
case "$(trim "${ORUN:-}")" in
  WINS) say "Orun stands over you. The docking bay stays out of reach. (ORUN=WINS)"; won=0 ;;
  F1)   say "Orun falls. The way to the docking bay is open. (ORUN=F1)"; won=1 ;;
  *)    say "The duel ended without a word from Orun. (ORUN unset)"; won=0 ;;
esac
tick_clock "$(minutes_since "$started")" || the_end

if [ "$won" = 1 ] && [ "$repaired" = 1 ]; then
  say "" "The rescue ship docks with $(trim "$DIEH") h $(trim "$DIEM") min to spare. You are saved."
elif [ "$won" = 1 ]; then
  say "" "You reach the docking bay, but no ship is coming. You wait for the end."
else
  say "" "The station drifts on without you."
fi
the_end
