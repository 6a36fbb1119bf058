#!/usr/bin/env bash
# Checks a built Debian package: it installs into a scratch root with its
# programs, manual pages, demo, README and copyright where Debian's games
# policy puts them, the programs and the demo run from there, and removing it
# leaves nothing behind.
#   check_package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch root's dpkg knows no other package, so the libraries the package
# depends on are taken as present; the package has no maintainer scripts.
# dpkg looks for ldconfig and start-stop-daemon on the PATH, which for an
# ordinary user lacks the sbin folders.
export PATH="$PATH:/usr/local/sbin:/usr/sbin:/sbin"
dpkg=(dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null)
listing() { (cd "$root" && find . | grep -v '^./var/lib/dpkg/' | sort); }
before=$(listing)

log=$("${dpkg[@]}" --install "$deb" 2>&1) || { echo "$log"; exit 1; }
status=0
sources=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t programs < <(cmake -P "$sources/cmake/programs.cmake")
fail() { echo "package: $1"; status=1; }
# Debian's games policy: programs in /usr/games, data in /usr/share/games,
# manual pages compressed, the copyright beside the README.
for program in "${programs[@]}"; do
  files=("usr/games/$program")
  page=""
  if [ -e "$sources/man/$program.6.in" ] || [ -e "$sources/man/$program.6" ]; then
    page="$root/usr/share/man/man6/$program.6.gz"
    files+=("usr/share/man/man6/$program.6.gz")
  fi
  for file in "${files[@]}"; do
    [ -e "$root/$file" ] || fail "$file missing"
  done
  out=$("$root/usr/games/$program" --version) || fail "$program --version failed"
  case $out in "$program "*) ;; *) fail "$program --version says '$out'" ;; esac
  [ -e "$page" ] || continue
  # What whatis and apropos index: the NAME line, which names it an episode.
  lexgrog "$page" | grep -qw episode || fail "$program's NAME line does not say episode: $(lexgrog "$page")"
done
for program in shootout commrepair; do
  zcat "$root/usr/share/man/man6/$program.6.gz" 2>/dev/null | grep -qE '^\.SH "?(KEYS|HOW TO PLAY)"?$' ||
    fail "$program's manual page has no KEYS or HOW TO PLAY section"
done
for file in README.md copyright; do
  [ -e "$root/usr/share/doc/episodes/$file" ] || fail "usr/share/doc/episodes/$file missing"
done
demo=usr/share/games/episodes/demo
for file in ADVENT.BAT QUIT.BAT; do
  [ -e "$root/$demo/$file" ] || { fail "$demo/$file missing"; continue; }
  [ "$(stat -c %a "$root/$demo/$file")" = 644 ] || fail "$demo/$file is not mode 644 (only its owner, root, writes it)"
done
# runbat --demo finds the demo from where it is installed and plays it in
# the player's own copy (here until its first key is wanted).
home=$(mktemp -d)
out=$(cd "$home" && HOME=$home "$root/usr/games/runbat" --demo </dev/null 2>&1) || true
case $out in *"OSTREL STATION"*) ;; *) fail "runbat --demo did not start the demo: $out" ;; esac
[ -e "$home/.local/share/episodes/demo/ADVENT.BAT" ] || fail "runbat --demo made no copy in the player's home"
rm -rf "$home"

log=$("${dpkg[@]}" --purge episodes 2>&1) || { echo "$log"; exit 1; }
after=$(listing)
if [ "$after" != "$before" ]; then
  echo "package: removing it left files behind:"
  diff <(echo "$before") <(echo "$after") | grep '^>' || true
  status=1
fi
[ $status -eq 0 ] && echo "package: $(basename "$deb") installs, runs and removes cleanly"
exit $status
