#!/usr/bin/env bash
# Installs, with apt-get, whatever a fresh Debian machine lacks to build and
# test the episodes. Packages already present are left alone.
set -euo pipefail

packages=(
  g++ clang cmake ninja-build pkg-config   # compilers (clang also builds the fuzzers)
  libgtest-dev libgmock-dev                # unit tests
  libbenchmark-dev                         # benchmarks
  libvterm-dev                             # end-to-end tests read the screen through it
  libasound2-dev                           # tones through ALSA
  libncurses-dev                           # terminfo for the programs; ncurses for the byte benchmark
  libclang-rt-14-dev                       # sanitizer and fuzzer runtimes for clang
  faketime                                 # speeds up the clocks of end-to-end runs
  util-linux                               # setpriv, for the unprivileged file tests
)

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
