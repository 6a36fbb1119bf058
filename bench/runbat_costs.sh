#!/usr/bin/env bash
# What runbat's batch lines cost, side by side with dash running the same
# loops as a shell script: a GOTO loop per turn, a FOR over files per file,
# a CALL against dash's `.`, and an `ECHO ... >> F` append. Each figure is the
# best of RUNS runs less the same program's run of an empty script, divided
# by the count. Nothing is asserted.
#   bench/runbat_costs.sh BIN_DIR [RUNS]   (default 5 runs)
set -euo pipefail
bin=$(cd "$1" && pwd)
runs=${2:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

crlf() { sed 's/$/\r/'; }
hundred=$(seq -s ' ' 1 100)
stop=$(printf 'x%.0s' $(seq 1 100))

# ---- The scripts: each batch beside its shell twin ----

# 100 CALLs of a 100-turn GOTO loop: 10,000 turns of IF, SET and GOTO.
printf '@ECHO OFF\nFOR %%%%I IN (%s) DO CALL INNER.BAT\n' "$hundred" | crlf >GOTO.BAT
printf '@ECHO OFF\nSET C=\n:A\nIF "%%C%%"=="%s" GOTO END\nSET C=%%C%%x\nGOTO A\n:END\n' "$stop" | crlf >INNER.BAT
cat >goto.sh <<EOF
for i in $hundred; do
  c=
  while :; do
    if [ "\$c" = "$stop" ]; then break; fi
    c="\${c}x"
  done
done
EOF

# 1,000 files, each one turn of a FOR.
mkdir files && (cd files && for i in $(seq 1 1000); do : >"F$i.TXT"; done)
printf '@ECHO OFF\nCD FILES\nFOR %%%%F IN (*.TXT) DO REM %%%%F\n' | crlf >FOR.BAT
printf 'cd files\nfor f in *.TXT; do : "$f"; done\n' >for.sh

# 10,000 CALLs of an empty batch, against 10,000 `.` of an empty script.
printf '@ECHO OFF\nFOR %%%%I IN (%s) DO CALL MID.BAT\n' "$hundred" | crlf >CALL.BAT
printf '@ECHO OFF\nFOR %%%%I IN (%s) DO CALL EMPTY.BAT\n' "$hundred" | crlf >MID.BAT
printf '@ECHO OFF\n' | crlf >EMPTY.BAT
printf 'for i in %s; do for j in %s; do . ./empty.sh; done; done\n' "$hundred" "$hundred" >call.sh
: >empty.sh

# 10,000 appends of a line, 100 batches of 100.
printf '@ECHO OFF\nIF EXIST APPENDS.TXT DEL APPENDS.TXT\nFOR %%%%I IN (%s) DO CALL APPEND.BAT\n' "$hundred" | crlf >APPENDS.BAT
{ echo '@ECHO OFF'; for i in $(seq 1 100); do echo "ECHO a line of the log, number $i >> APPENDS.TXT"; done; } | crlf >APPEND.BAT
{ echo 'for i in '"$hundred"'; do . ./append.sh; done'; } >appends.sh
for i in $(seq 1 100); do echo "echo a line of the log, number $i >> appends.txt"; done >append.sh
printf 'rm -f appends.txt\n' | cat - appends.sh >appends_run.sh

printf '@ECHO OFF\n' | crlf >NOTHING.BAT
: >nothing.sh

# ---- Timing ----

# The best wall time of `runs` runs of a command, in microseconds.
best_us() {
  local best=
  for _ in $(seq 1 "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 </dev/null
    end=$(date +%s%N)
    local us=$(((end - start) / 1000))
    if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
  done
  echo "$best"
}

runbat_floor=$(best_us "$bin/runbat" NOTHING.BAT)
dash_floor=$(best_us dash nothing.sh)

# name, count, unit, batch, shell script
row() {
  local r d
  r=$(best_us "$bin/runbat" "$4")
  d=$(best_us dash "$5")
  awk -v name="$1" -v n="$2" -v unit="$3" -v r="$r" -v d="$d" -v rf="$runbat_floor" -v df="$dash_floor" 'BEGIN {
    ro = (r - rf) / n; dd = (d - df) / n
    printf "%-24s %8d %-7s %10.2f %10.2f %7.2f\n", name, n, unit, ro, dd, (dd > 0 ? ro / dd : 0) }'
}

echo "== runbat's batch lines against dash running the same loops (microseconds each; best of $runs,"
echo "   less an empty script's run: runbat $runbat_floor us, dash $dash_floor us)"
printf "%-24s %8s %-7s %10s %10s %7s\n" loop count per runbat dash ratio
row "GOTO loop (IF SET GOTO)" 10000 turn GOTO.BAT goto.sh
row "FOR over files" 1000 file FOR.BAT for.sh
row "CALL / dash's ." 10000 call CALL.BAT call.sh
row "ECHO ... >> F" 10000 append APPENDS.BAT appends_run.sh
echo "(goals: the GOTO loop and the CALL within 1.25x of dash, the appends within 2x)"

# System calls of the GOTO loop's 10,000 turns, where strace can trace.
if command -v strace >/dev/null && strace -o /dev/null true 2>/dev/null; then
  calls() { strace -f -c -o "$tmp/counts" "$@" >/dev/null 2>&1 </dev/null; awk '$NF == "total" { print $4 }' "$tmp/counts"; }
  loop=$(calls "$bin/runbat" GOTO.BAT)
  empty=$(calls "$bin/runbat" NOTHING.BAT)
  echo "system calls of the GOTO loop's 10000 turns: $((loop - empty)) (the whole run $loop, an empty batch's $empty)"
fi
