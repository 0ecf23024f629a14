#!/usr/bin/env bash
# The long fuzz run: every target to 10 million executions, each in four
# pieces on a shared corpus, four processes at once at a low priority (the
# machine is shared). A time cap per piece, when given, ends a target that
# has not got there by then; the report says how far each one got.
#   fuzz/long_run.sh [build-dir] [executions] [seconds-cap] [target...]
# A build without sanitizers (configured with -DZEP_SANITIZE=) runs about
# four times faster; the models' checks and crashes are caught either way,
# and CI runs every target briefly under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../build-fuzz}"
runs="${2:-10000000}"
cap="${3:-}"
shift $(($# < 3 ? $# : 3))
exec nice -n 10 "$here/run.sh" -b "$build" -n "$runs" ${cap:+-t "$cap"} -s 4 -j "${ZEP_FUZZ_JOBS:-4}" "$@"
