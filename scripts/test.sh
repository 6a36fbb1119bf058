#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once plainly, once
# built as the README installs it (Release), once under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the fuzzers for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

jobs=$(nproc)
status=0

run_suite() {  # name, build dir, extra cmake arguments...
  local name=$1 dir=$2; shift 2
  echo "== $name"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300) || status=1
}

run_suite "tests" build
# The optimiser's extra warnings (errors here) show up only at -O3.
run_suite "tests, Release build" build-release -DCMAKE_BUILD_TYPE=Release
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "tests under ASan and UBSan" build-sanitize -DEPISODES_SANITIZE=ON
if [ -x fuzz/run.sh ]; then
  echo "== fuzzers, short runs"
  bash fuzz/run.sh --short || status=1
fi
exit $status
