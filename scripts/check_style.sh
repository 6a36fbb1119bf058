#!/usr/bin/env bash
# Checks the format (.clang-format) and the lint (.clang-tidy) of what changed
# since the merge base with main, committed or not: the changed lines of
# tracked files, and new files whole. With --all, every file whole.
#   check_style.sh BUILD_DIR [--all]    (BUILD_DIR holds compile_commands.json)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?usage: check_style.sh BUILD_DIR [--all]}
all=${2:-}
# A check that cannot run must fail, never pass as clean.
cannot_check() {
  echo "style: cannot check: $1" >&2
  exit 2
}
for tool in git clang-format-14 clang-format-diff-14 clang-tidy-14 python3 pmccabe; do
  command -v "$tool" >/dev/null || cannot_check "$tool is not installed (bash scripts/setup.sh --test installs it)"
done
tidy_diff=/usr/lib/llvm-14/share/clang/clang-tidy-diff.py
[ -f "$tidy_diff" ] || cannot_check "$tidy_diff is missing (clang-tidy-14 installs it)"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || cannot_check "$(pwd) is not a git checkout"
[ -f "$build/compile_commands.json" ] || cannot_check "$build/compile_commands.json is missing (configure $build with cmake)"
jobs=${JOBS:-$(nproc)}
sources=('*.cpp' '*.h' '*.c')
# Every build with tests compiles the fuzzers, so its compile commands lint
# them; the page's machine layer and module (console/web, web/) are built only
# by emscripten, so they cannot be linted from them.
linted='(console/(core|vt|posix|testing|test_support)|programs|e2e|bench|web/native|fuzz)/.*\.(cpp|c)'
# The product's functions are held to .clang-tidy's size and complexity
# limits; the tests, the end-to-end harness, benchmarks and fuzzers are not.
unlimited='((e2e|bench|fuzz)/.*|(console|programs)/.*_test)\.(cpp|c)'
unlimited_checks='-readability-function-size,-readability-function-cognitive-complexity'
# pmccabe's limits for every product function, and the product's file sizes.
most_lines=60 most_mccabe=25 most_file_lines=700

base=""
[ "$all" = --all ] || base=$(git merge-base HEAD main 2>/dev/null || git merge-base HEAD origin/main 2>/dev/null || true)
if [ -z "$base" ]; then
  mapfile -t whole < <(git ls-files -- "${sources[@]}")
else
  mapfile -t whole < <(git ls-files --others --exclude-standard -- "${sources[@]}")
fi
status=0

# ---- Format ----
format_diff=""
[ -n "$base" ] && format_diff=$(git diff -U0 --no-color "$base" -- "${sources[@]}" | clang-format-diff-14 -p1)
for f in "${whole[@]}"; do
  format_diff+=$(clang-format-14 "$f" | diff -u --label "$f" --label "$f (formatted)" "$f" - || true)
done
if [ -n "$format_diff" ]; then
  echo "$format_diff"
  echo "style: the lines above differ from .clang-format (scripts/format.sh fixes them)"
  status=1
fi

# ---- Lint ----
# clang-tidy on `files` (one a line), the product's limits off for those
# that are not held to them.
tidy_whole() {
  local files=$1
  [ -n "$files" ] || return 0
  grep -Ev "^$unlimited$" <<<"$files" | xargs -r -P "$jobs" -n 4 clang-tidy-14 -p "$build" --quiet 2>&1 || true
  grep -E "^$unlimited$" <<<"$files" |
    xargs -r -P "$jobs" -n 4 clang-tidy-14 -p "$build" --quiet "--checks=$unlimited_checks" 2>&1 || true
}
tidy_out=""
if [ -n "$base" ]; then
  changes=$(git diff -U0 --no-color "$base" -- "${sources[@]}")
  tidy_out=$(python3 "$tidy_diff" -p1 -regex "(?!$unlimited$)$linted" -path "$build" \
    -j "$jobs" -quiet -clang-tidy-binary clang-tidy-14 <<<"$changes" 2>&1 || true)
  tidy_out+=$(python3 "$tidy_diff" -p1 -regex "$unlimited" -checks="$unlimited_checks" -path "$build" \
    -j "$jobs" -quiet -clang-tidy-binary clang-tidy-14 <<<"$changes" 2>&1 || true)
fi
tidy_out+=$(tidy_whole "$(printf '%s\n' "${whole[@]}" | grep -E "^$linted$" || true)")
findings=$(echo "$tidy_out" | grep -E ': (warning|error): ' -A3 || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "style: clang-tidy findings above (.clang-tidy)"
  status=1
fi

# ---- Size and complexity of the whole product ----
# Every product function and file, changed or not: clang-tidy sees only the
# functions whose first line changed.
mapfile -t product < <(git ls-files --cached --others --exclude-standard -- 'console/*' 'programs/*' |
  grep -E '\.(cpp|h|c)$' | grep -Ev '_test\.cpp$' | sort -u)
too_big=$(pmccabe "${product[@]}" 2>/dev/null |
  awk -F'\t' -v lines=$most_lines -v mccabe=$most_mccabe \
    '$5 > lines || $2 > mccabe { printf "%s: %d lines, McCabe complexity %d\n", $6, $5, $2 }')
too_long=$(wc -l "${product[@]}" |
  awk -v most=$most_file_lines '$2 != "total" && $1 > most { printf "%s: %d lines\n", $2, $1 }')
if [ -n "$too_big$too_long" ]; then
  [ -z "$too_big" ] || echo "$too_big"
  [ -z "$too_long" ] || echo "$too_long"
  echo "style: the product functions above exceed $most_lines lines or a McCabe complexity of $most_mccabe" \
    "(pmccabe), or the files $most_file_lines lines"
  status=1
fi
[ $status -eq 0 ] && echo "style: format and lint clean${base:+ since $(git rev-parse --short "$base")}"
exit $status
