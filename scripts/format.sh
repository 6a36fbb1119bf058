#!/usr/bin/env bash
# Formats every C and C++ file of the project by .clang-format, in place.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' '*.c' | xargs -0 clang-format-14 -i
