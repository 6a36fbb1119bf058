#!/usr/bin/env bash
# Checks a built Debian package: it installs into a scratch root with its
# programs, manual pages and README, the programs run from there, and removing
# it leaves nothing behind.
#   check_package.sh PACKAGE.deb
set -euo pipefail
deb=$(realpath "$1")
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status" "$root/var/lib/dpkg/available"
# The scratch root's dpkg knows no other package, so the libraries the package
# depends on are taken as present; the package has no maintainer scripts.
dpkg=(dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless --log=/dev/null)
listing() { (cd "$root" && find . | grep -v '^./var/lib/dpkg/' | sort); }
before=$(listing)

log=$("${dpkg[@]}" --install "$deb" 2>&1) || { echo "$log"; exit 1; }
status=0
sources=$(cd "$(dirname "$0")/.." && pwd)
mapfile -t programs < <(grep -v "^#" "$sources/programs/programs.txt")
for program in "${programs[@]}"; do
  files=("usr/bin/$program")
  [ -e "$sources/man/$program.6.in" ] || [ -e "$sources/man/$program.6" ] && files+=("usr/share/man/man6/$program.6")
  for file in "${files[@]}"; do
    [ -e "$root/$file" ] || { echo "package: $file missing"; status=1; }
  done
  out=$("$root/usr/bin/$program" --version) || { echo "package: $program --version failed"; status=1; }
  case $out in "$program "*) ;; *) echo "package: $program --version says '$out'"; status=1 ;; esac
done
[ -e "$root/usr/share/doc/episodes/README.md" ] || { echo "package: README missing"; status=1; }

log=$("${dpkg[@]}" --purge episodes 2>&1) || { echo "$log"; exit 1; }
after=$(listing)
if [ "$after" != "$before" ]; then
  echo "package: removing it left files behind:"
  diff <(echo "$before") <(echo "$after") | grep '^>' || true
  status=1
fi
[ $status -eq 0 ] && echo "package: $(basename "$deb") installs, runs and removes cleanly"
exit $status
