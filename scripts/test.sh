#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: with g++ (then the
# format and lint check of changed code), with clang, in the Release build that
# installing uses (which also builds and checks the Debian package), under
# AddressSanitizer and UndefinedBehaviorSanitizer, the sound threads under
# ThreadSanitizer, then the fuzzers for a few seconds each.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

jobs=$(nproc)
status=0
started=$SECONDS

configure_and_build() {  # build dir, extra cmake arguments...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_suite() {  # name, build dir, ctest arguments -- extra cmake arguments...
  local name=$1 dir=$2; shift 2
  local ctest_args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do ctest_args+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  echo "== $name"
  local suite_start=$SECONDS
  configure_and_build "$dir" "$@"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300 "${ctest_args[@]}") || status=1
  echo "-- $name: $((SECONDS - suite_start)) s"
}

run_suite "tests, g++" build --
echo "== format and lint of the changes"
JOBS=$jobs bash scripts/check_style.sh build || status=1

CC=clang CXX=clang++ run_suite "tests, clang" build-clang -- 

# The optimiser's extra warnings (errors here) show up only at -O3, and this is
# the build that is installed: its package is built and checked too.
run_suite "tests, Release build" build-release -- -DCMAKE_BUILD_TYPE=Release
echo "== Debian package"
(cd build-release && rm -f episodes_*.deb && cpack -G DEB >/dev/null 2>&1) &&
  bash scripts/check_package.sh build-release/episodes_*.deb || status=1

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "tests under ASan and UBSan" build-sanitize -- -DEPISODES_SANITIZE=ON

# The threads that play tones, under ThreadSanitizer: only their own tests.
echo "== sound threads under TSan"
tsan_target=console_posix_tests
tsan_tests='SquareWave|ToneOutput|Alsa'
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DEPISODES_TSAN=ON >/dev/null
cmake --build build-tsan -j "$jobs" --target "$tsan_target"
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -R "$tsan_tests" --timeout 300) || status=1

if [ -x fuzz/run.sh ]; then
  echo "== fuzzers, short runs"
  bash fuzz/run.sh --short || status=1
fi
echo "== all done in $((SECONDS - started)) s, status $status"
exit $status
