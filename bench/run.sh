#!/usr/bin/env bash
# Builds what the comparisons need, runs them and prints each as figures and a
# ratio: bytes sent against ncurses, start-up time and peak memory against a
# minimal C program, and CPU time against wall time. Nothing is asserted.
#   bench/run.sh [RUNS]   (start-up runs per program, default 9)
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
runs=${1:-9}
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
mapfile -t programs < <(cmake -P cmake/programs.cmake)
cmake --build "$build" -j "$(nproc)" --target "${programs[@]}" \
  bytes_vs_ncurses ncurses_replay pty_bench typed_line_bench first_screen rusage_exec colour_error terminfo_bench \
  first_screen_cxx chime_bench >/dev/null
bin=$(cd "$build/bin" && pwd)
export EPISODES_BIN=$bin
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

echo "Machine: $(nproc) cores, $(uname -sr), $(date -u +%Y-%m-%d)"
echo

for colours in 16 256; do
  echo "== Bytes sent to an xterm-256color terminal for the same sequence of screens, $colours colours"
  echo "   (floor: the changed cells alone, runs as REP, each colour change the shortest SGR)"
  "$bin/bytes_vs_ncurses" "$tmp/frames.txt" "$colours" >"$tmp/bytes"
  "$bin/ncurses_replay" "$tmp/frames.txt" "$colours" >>"$tmp/bytes"
  awk '
    { key = $2 " " $3; if (!(key in seen)) { seen[key] = 1; order[++n] = key } bytes[$1, key] = $4 }
    END {
      printf "%-12s %-15s %8s %8s %7s %8s %9s\n", "program", "screens", "ours", "ncurses", "ratio", "floor", "to floor"
      for (i = 1; i <= n; ++i) {
        k = order[i]; split(k, p, " "); o = bytes["ours", k]; c = bytes["ncurses", k]; f = bytes["floor", k]
        printf "%-12s %-15s %8d %8d %7.2f %8d %9s%s\n", p[1], p[2], o, c, c ? o / c : 0, f,
          (f ? sprintf("%.2f", o / f) : "-"), (o > c ? "  above ncurses" : "")
        to += o; tc += c; tf += f
      }
      printf "%-12s %-15s %8d %8d %7.2f %8d %9.2f\n", "whole", "sequence", to, tc, to / tc, tf, to / tf
    }' "$tmp/bytes"
  echo
done

echo "== Colour error of the 16 PC colours against VGA, as each colour depth sends them"
echo "(RGB: distance in 0-255 units; dE: CIE76, about 2.3 just noticeable; 16 colours shown in xterm's default palette)"
"$bin/colour_error"
echo

echo "== Learning the terminal at start: settings and the terminfo entry (xterm-256color)"
"$bin/terminfo_bench" xterm-256color 200 | awk '
  $2 == "first_us" { first = $3 } $2 == "median_us" { median = $3 } $2 == "found" { found = $3 }
  END { printf "first read in a process %.1f us, later reads (median of 200) %.1f us%s\n", first, median,
        found ? "" : " (no entry on this machine: the known list)" }'
echo

"$bin/pty_bench" startup "$runs" >"$tmp/pty"
"$bin/pty_bench" cpu 3 10 >>"$tmp/pty"
declare -A f
while read -r _ name value; do f[$name]=$value; done <"$tmp/pty"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b ? a / b : 0 }'; }
# A small share, as a percentage.
share() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f %%", b ? 100 * a / b : 0 }'; }

echo "== Start-up in a pseudo-terminal, median of $runs runs, against a minimal C program"
printf "%-11s %-26s %9s %9s %7s\n" program measure ours C ratio
# Each program pty_bench measured (runbat starts no screen of its own).
for p in "${programs[@]}"; do
  [ -n "${f[${p}_start_ms]:-}" ] || continue
  what="to the first screen (ms)"
  [ "$p" = countdown ] && what="to the end of its run (ms)"
  printf "%-11s %-26s %9.2f %9.2f %7s\n" "$p" "$what" "${f[${p}_start_ms]}" "${f[c_${p}_start_ms]}" \
    "$(ratio "${f[${p}_start_ms]}" "${f[c_${p}_start_ms]}")"
  printf "%-11s %-26s %9d %9d %7s\n" "" "peak memory (KiB)" "${f[${p}_maxrss_kb]}" "${f[c_${p}_maxrss_kb]}" \
    "$(ratio "${f[${p}_maxrss_kb]}" "${f[c_${p}_maxrss_kb]}")"
  # The same C program loading the C++ runtime: what any program on it pays.
  printf "%-11s %-26s %9.2f %9.2f %7s\n" "" "vs C on the C++ runtime" "${f[${p}_start_ms]}" "${f[cxx_${p}_start_ms]}" \
    "$(ratio "${f[${p}_start_ms]}" "${f[cxx_${p}_start_ms]}")"
  if [ -n "${f[${p}_private_kb]:-}" ]; then
    printf "%-11s %-26s %9d %9d %7s\n" "" "private at 1st screen (KiB)" "${f[${p}_private_kb]}" "${f[c_${p}_private_kb]}" \
      "$(ratio "${f[${p}_private_kb]}" "${f[c_${p}_private_kb]}")"
    printf "%-11s %-26s %9s\n" "" "ALSA's library mapped" "$([ "${f[${p}_alsa_mapped]}" = 1 ] && echo yes || echo no)"
  fi
done
echo "(goals: start-up within 1.3x of C, private memory under 1024 KiB; C on the C++ runtime is the floor)"
echo

echo "== CPU time against wall time"
printf "3-second wait (median of 3): wall %.3f s, CPU %.3f ms, CPU/wall %s\n" \
  "${f[wait_wall_s]}" "${f[wait_cpu_ms]}" "$(share "${f[wait_cpu_ms]}" "$(awk -v w="${f[wait_wall_s]}" 'BEGIN { print w * 1000 }')")"
game=$(awk -v w="${f[duel_wall_s]}" -v s="${f[duel_speed]}" 'BEGIN { print w * s }')
printf "whole scripted duel (faketime x%s, ended: %s): wall %.2f s (%.0f s of duel time), CPU %.2f ms,\n" \
  "${f[duel_speed]}" "$([ "${f[duel_ended]}" = 1 ] && echo yes || echo no)" "${f[duel_wall_s]}" "$game" "${f[duel_cpu_ms]}"
printf "  CPU/wall %s, CPU/duel time %s\n" \
  "$(share "${f[duel_cpu_ms]}" "$(awk -v w="${f[duel_wall_s]}" 'BEGIN { print w * 1000 }')")" \
  "$(share "${f[duel_cpu_ms]}" "$(awk -v g="$game" 'BEGIN { print g * 1000 }')")"
echo

"$bin/typed_line_bench" 100 3 >"$tmp/typed"
declare -A t
while read -r _ name value; do t[$name]=$value; done <"$tmp/typed"
echo "== CPU time of one typed line of ${t[typed_kb]} kB (the run less the same run with a short line; median of 3)"
printf "%-10s %12s %12s %9s %12s\n" source "line (s)" "goal (s)" ratio "whole run (s)"
for source in terminal:0.1 file:0.1 pipe:0.3; do
  name=${source%%:*} goal=${source#*:}
  printf "%-10s %12.3f %12.1f %9s %12.3f\n" "$name" "${t[typed_${name}_line_s]}" "$goal" \
    "$(ratio "${t[typed_${name}_line_s]}" "$goal")" "${t[typed_${name}_run_s]}"
done
echo

echo "== Chimes through the ALSA path into a file (the first note loads the library and opens the device)"
"$bin/chime_bench" || true
echo

bash bench/runbat_costs.sh "$bin" 5
