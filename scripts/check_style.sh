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
for tool in git clang-format-14 clang-format-diff-14 clang-tidy-14 python3; do
  command -v "$tool" >/dev/null || cannot_check "$tool is not installed (bash scripts/setup.sh --test installs it)"
done
tidy_diff=/usr/lib/llvm-14/share/clang/clang-tidy-diff.py
[ -f "$tidy_diff" ] || cannot_check "$tidy_diff is missing (clang-tidy-14 installs it)"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 || cannot_check "$(pwd) is not a git checkout"
[ -f "$build/compile_commands.json" ] || cannot_check "$build/compile_commands.json is missing (configure $build with cmake)"
jobs=${JOBS:-$(nproc)}
sources=('*.cpp' '*.h' '*.c')
# The fuzzers are built only in their own configuration, and the page's
# machine layer and module (console/web, web/) only by emscripten, so the
# build's compile commands cannot lint them.
linted='(console/(core|vt|posix|testing|test_support)|programs|e2e|bench|web/native)/.*\.(cpp|c)'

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
tidy_out=""
if [ -n "$base" ]; then
  tidy_out=$(git diff -U0 --no-color "$base" -- "${sources[@]}" |
    python3 "$tidy_diff" -p1 -regex "$linted" -path "$build" \
      -j "$jobs" -quiet -clang-tidy-binary clang-tidy-14 2>&1 || true)
fi
mapfile -t whole_linted < <(printf '%s\n' "${whole[@]}" | grep -E "^$linted$" || true)
if [ ${#whole_linted[@]} -gt 0 ] && [ -n "${whole_linted[0]}" ]; then
  tidy_out+=$(printf '%s\n' "${whole_linted[@]}" |
    xargs -P "$jobs" -n 4 clang-tidy-14 -p "$build" --quiet 2>&1 || true)
fi
findings=$(echo "$tidy_out" | grep -E ': (warning|error): ' -A3 || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "style: clang-tidy findings above (.clang-tidy)"
  status=1
fi
[ $status -eq 0 ] && echo "style: format and lint clean${base:+ since $(git rev-parse --short "$base")}"
exit $status
