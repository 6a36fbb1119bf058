#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: with g++ (then the
# format and lint check of changed code), with clang, in the Release build that
# installing uses (which also builds and checks the Debian package), and under
# AddressSanitizer and UndefinedBehaviorSanitizer, the web build (its unit
# suites under node, scripts/web.sh --test), then the fuzzers for a few
# seconds each. Every suite but the sanitizers' runs the sound threads' tests
# under ThreadSanitizer too (tsan.*); the g++ suite also runs the seam check
# (seam_check: the core, vt and the programs' logic compiled with mingw-w64).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test || { echo "!! failed: scripts/setup.sh --test could not install what the tests need"; exit 1; }

jobs=$(nproc)
status=0
failed=()
started=$SECONDS

# Every failing step is named as it fails and again at the end.
step_failed() {  # what failed
  failed+=("$1")
  status=1
  echo "!! failed: $1"
}

# Runs a command whose output matters only when it fails: then it is shown.
quietly() {  # command...
  local log
  log=$(mktemp)
  if "$@" >"$log" 2>&1; then
    rm -f "$log"
    return 0
  fi
  cat "$log"
  rm -f "$log"
  return 1
}

run_suite() {  # name, build dir, extra cmake arguments...
  local name=$1 dir=$2; shift 2
  echo "== $name"
  local suite_start=$SECONDS
  quietly cmake -S . -B "$dir" -G Ninja "$@" || { step_failed "$name: cmake configure"; return 0; }
  cmake --build "$dir" -j "$jobs" || { step_failed "$name: build"; return 0; }
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 300) || step_failed "$name: ctest"
  echo "-- $name: $((SECONDS - suite_start)) s"
}

run_suite "tests, g++" build
echo "== format and lint of the changes"
JOBS=$jobs bash scripts/check_style.sh build || step_failed "format and lint (scripts/check_style.sh build)"

CC=clang CXX=clang++ run_suite "tests, clang" build-clang -DEPISODES_SEAM_CHECK=OFF

# The optimiser's extra warnings (errors here) show up only at -O3, and this is
# the build that is installed: its package is built and checked too.
run_suite "tests, Release build" build-release -DCMAKE_BUILD_TYPE=Release -DEPISODES_GAMES_LAYOUT=ON -DEPISODES_SEAM_CHECK=OFF
echo "== Debian package"
rm -f build-release/episodes_*.deb
if (cd build-release && quietly cpack -G DEB); then
  bash scripts/check_package.sh build-release/episodes_*.deb || step_failed "package check (scripts/check_package.sh)"
else
  step_failed "Debian package (cpack -G DEB in build-release)"
fi

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_suite "tests under ASan and UBSan" build-sanitize -DEPISODES_SANITIZE=ON

# The web page: the unit suites built with emscripten under node, and the
# page played in headless Chromium.
echo "== web page"
web_start=$SECONDS
bash scripts/web.sh --test || step_failed "web page (scripts/web.sh --test)"
echo "-- web page: $((SECONDS - web_start)) s"

echo "== fuzzers, short runs"
bash fuzz/run.sh --short || step_failed "fuzzers (fuzz/run.sh --short)"

echo "== all done in $((SECONDS - started)) s, status $status"
for what in "${failed[@]}"; do echo "!! failed: $what"; done
exit $status
