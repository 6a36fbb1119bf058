#!/usr/bin/env bash
# Installs, with apt-get, whatever a fresh Debian machine lacks. Packages
# already present are left alone.
#   setup.sh            what playing needs: build the three programs
#   setup.sh --package  that, and what building the Debian package needs
#   setup.sh --test     everything: the tests, benchmarks, fuzzers and checks
set -euo pipefail

play=(
  g++ cmake ninja-build pkg-config         # the compiler and the build
  libasound2-dev                           # tones through ALSA (its headers; loaded at run time)
  libncurses-dev                           # terminfo: what the terminal can do
)
package=(
  dpkg-dev                                 # dpkg-shlibdeps finds the package's dependencies
)
test=(
  clang libclang-rt-14-dev                 # the clang suite, sanitizer and fuzzer runtimes
  clang-format-14 clang-tidy-14 python3    # the format and lint checks (its diff runner is Python)
  libgtest-dev libgmock-dev                # unit tests
  libbenchmark-dev                         # benchmarks
  libvterm-dev                             # end-to-end tests read the screen through it
  faketime                                 # speeds up the clocks of end-to-end runs
  tmux                                     # end-to-end screens in a terminal of the VT100 family
  util-linux                               # setpriv, for the unprivileged file tests
  groff-base man-db                        # the manual pages are checked for warnings
)

case "${1:-}" in
  "") packages=("${play[@]}") ;;
  --package) packages=("${play[@]}" "${package[@]}") ;;
  --test) packages=("${play[@]}" "${package[@]}" "${test[@]}") ;;
  *) echo "usage: setup.sh [--package | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
