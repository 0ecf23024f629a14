#!/bin/sh
# A benchmark run once, briefly, by the test suite:
#   smoke.sh PATTERN ... -- COMMAND [ARG ...]
# passes when COMMAND ends with exit code 0 (it got every screen and every
# run it needed) and its output holds a line matching each PATTERN (an
# extended regular expression): it printed its figures. Never a timing.
set -u
patterns=""
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
  patterns="$patterns$1
"
  shift
done
[ $# -gt 1 ] || { echo "usage: smoke.sh PATTERN ... -- COMMAND [ARG ...]" >&2; exit 2; }
shift
out=$("$@" 2>&1)
code=$?
printf '%s\n' "$out"
if [ "$code" -ne 0 ]; then
  echo "smoke: the benchmark ended with exit code $code" >&2
  exit 1
fi
missing=0
printf '%s' "$patterns" | while IFS= read -r p; do
  printf '%s\n' "$out" | grep -Eq -- "$p" || { echo "smoke: no line matches: $p" >&2; exit 1; }
done || missing=1
if printf '%s\n' "$out" | grep -q "A RUN FAILED"; then
  echo "smoke: a run failed" >&2
  missing=1
fi
exit "$missing"
