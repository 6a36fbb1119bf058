#!/usr/bin/env bash
# Checks built manual pages: groff formats each without a warning, lexgrog
# finds its one-line description, and it has every section a page here needs.
#   check_pages.sh PAGE...
set -uo pipefail
status=0
for page in "$@"; do
  name=$(basename "$page")
  warnings=$(LC_ALL=C.UTF-8 groff -ww -z -man -Tutf8 "$page" 2>&1)
  [ -z "$warnings" ] || { echo "$name: groff warns: $warnings"; status=1; }
  lexgrog "$page" >/dev/null || { echo "$name: lexgrog finds no description"; status=1; }
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH \"\?$section\"\?" "$page" || { echo "$name: no $section section"; status=1; }
  done
done
exit $status
