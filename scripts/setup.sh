#!/usr/bin/env bash
# Installs, with apt-get, whatever a fresh Debian machine lacks. Packages
# already present are left alone.
#   setup.sh            what playing needs: build the three programs
#   setup.sh --package  that, and what building the Debian package needs
#   setup.sh --web      that, and what building and testing the web page needs
#   setup.sh --test     everything: the tests, benchmarks, fuzzers and checks, the web page too
set -euo pipefail

play=(
  g++ cmake ninja-build pkg-config         # the compiler and the build
  libasound2-dev                           # tones through ALSA (its headers; loaded at run time)
  libncurses-dev                           # terminfo: what the terminal can do
)
package=(
  dpkg-dev                                 # dpkg-shlibdeps finds the package's dependencies
  file                                     # CPack's DEB generator tells binaries apart with it
)
web=(
  emscripten                               # compiles the programs to WebAssembly
  nodejs                                   # runs the unit suites built for the web, npm installs the page's parts
  chromium                                 # headless, plays the page in the tests and the benchmark
  chromium-sandbox                         # its setuid sandbox: an ordinary user's Chromium needs it where user namespaces are refused
)
test=(
  clang libclang-rt-14-dev                 # the clang suite, sanitizer and fuzzer runtimes
  clang-format-14 clang-tidy-14 python3    # the format and lint checks (its diff runner is Python)
  libgtest-dev libgmock-dev                # unit tests
  libbenchmark-dev                         # benchmarks
  libvterm-dev                             # end-to-end tests read the screen through it
  faketime                                 # speeds up the clocks of end-to-end runs
  strace                                   # counts the system calls of a batch's loop (test and benchmark)
  tmux                                     # end-to-end screens in a terminal of the VT100 family
  util-linux                               # setpriv, for the unprivileged file tests
  groff-base man-db                        # the manual pages are checked for warnings
  git                                      # the style check reads what changed since main
  pmccabe                                  # function sizes and McCabe complexity for the style check
  g++-mingw-w64-x86-64-posix               # the seam check: the core, vt and logic built for another machine
)

case "${1:-}" in
  "") packages=("${play[@]}") ;;
  --package) packages=("${play[@]}" "${package[@]}") ;;
  --web) packages=("${play[@]}" "${web[@]}") ;;
  --test) packages=("${play[@]}" "${package[@]}" "${web[@]}" "${test[@]}") ;;
  *) echo "usage: setup.sh [--package | --web | --test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# npm comes with some builds of nodejs; Debian's own nodejs has it apart.
if [[ " ${packages[*]} " == *" nodejs "* ]] && ! command -v npm >/dev/null; then
  missing+=(npm)
fi
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "setup.sh: missing: ${missing[*]}" >&2
    echo "setup.sh: installing them needs root: run this script as root once, or install sudo" >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
