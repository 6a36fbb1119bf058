#!/usr/bin/env bash
# Builds the fuzzers with clang under ASan and UBSan and runs each one.
#   fuzz/run.sh --short      a few seconds each (part of the test command)
#   fuzz/run.sh [RUNS]       RUNS inputs each, a million by default (never in CI)
set -euo pipefail
cd "$(dirname "$0")/.."

mode=long runs=1000000
case "${1:-}" in
  --short) mode=short ;;
  "") ;;
  *) runs=$1 ;;
esac

dir=build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DEPISODES_FUZZ=ON -DEPISODES_SANITIZE=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
# Every program too, so each run proves they build with clang as well.
mapfile -t programs < <(cmake -P cmake/programs.cmake)
cmake --build "$dir" --target fuzzers "${programs[@]}" -j "$(nproc)"

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A finding is kept here, outside the sources, for replaying: "$bin" FILE.
artifacts=$dir/findings
mkdir -p "$artifacts"
status=0
for bin in "$dir"/bin/*_fuzz; do
  name=$(basename "$bin")
  # Work on a copy of the seeds, so runs never grow the committed corpus.
  work=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/"
  if [ $mode = short ]; then
    args=(-max_total_time=5)
  else
    args=(-runs="$runs")
  fi
  echo "-- $name ${args[*]}"
  # An input that takes 10 s is a finding (a timeout), not an hour's stall.
  if ! "$bin" "${args[@]}" -max_len=512 -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" "$work" >"$work.log" 2>&1; then
    status=1
    tail -40 "$work.log"
  else
    grep -E 'stat::number_of_executed_units|Done' "$work.log" | tail -2
  fi
  rm -rf "$work" "$work.log"
done
exit $status
