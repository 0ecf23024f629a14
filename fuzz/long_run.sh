#!/usr/bin/env bash
# The long fuzz run: every target to 10 million executions, each in four
# pieces on a shared corpus, four processes at once at a low priority (the
# machine is shared; ZEP_FUZZ_PIECES and ZEP_FUZZ_JOBS change the two
# numbers, and ZEP_FUZZ_WORK names a work directory whose corpora, from an
# earlier run, the targets go on from). A time cap per piece, when given, ends a target that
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
exec nice -n 10 "$here/run.sh" -b "$build" -n "$runs" ${cap:+-t "$cap"} -s "${ZEP_FUZZ_PIECES:-4}" -j "${ZEP_FUZZ_JOBS:-4}" ${ZEP_FUZZ_WORK:+-w "$ZEP_FUZZ_WORK"} "$@"
