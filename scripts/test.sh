#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: with g++ (then the
# format and lint check of changed code), with clang, in the Release build that
# installing uses (which also builds and checks the Debian package), and under
# AddressSanitizer and UndefinedBehaviorSanitizer, then the fuzzers for a few
# seconds each. Every suite but the sanitizers' runs the sound threads' tests
# under ThreadSanitizer too (tsan.*).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

jobs=$(nproc)
status=0
started=$SECONDS

run_suite() {  # name, build dir, extra cmake arguments...
  local name=$1 dir=$2; shift 2
  echo "== $name"
  local suite_start=$SECONDS
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300) || status=1
  echo "-- $name: $((SECONDS - suite_start)) s"
}

run_suite "tests, g++" build
echo "== format and lint of the changes"
JOBS=$jobs bash scripts/check_style.sh build || status=1

CC=clang CXX=clang++ run_suite "tests, clang" build-clang

# The optimiser's extra warnings (errors here) show up only at -O3, and this is
# the build that is installed: its package is built and checked too.
run_suite "tests, Release build" build-release -DCMAKE_BUILD_TYPE=Release
echo "== Debian package"
(cd build-release && rm -f episodes_*.deb && cpack -G DEB >/dev/null 2>&1) &&
  bash scripts/check_package.sh build-release/episodes_*.deb || status=1

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "tests under ASan and UBSan" build-sanitize -DEPISODES_SANITIZE=ON

if [ -x fuzz/run.sh ]; then
  echo "== fuzzers, short runs"
  bash fuzz/run.sh --short || status=1
fi
echo "== all done in $((SECONDS - started)) s, status $status"
exit $status
