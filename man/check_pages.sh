#!/usr/bin/env bash
# Renders each manual page named with man -l and fails on any warning of
# groff or man, or on a page without the sections every page has.
set -euo pipefail
status=0
for page in "$@"; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || echo "man failed")
  if [ -n "$warnings" ]; then
    echo "$page: $warnings"
    status=1
  fi
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -E UTF-8 -l "$page" 2>/dev/null)
  for section in NAME DESCRIPTION "SEE ALSO"; do
    grep -q "^$section\$" <<<"$text" || { echo "$page: no $section section"; status=1; }
  done
done
exit $status
