#!/usr/bin/env bash
# The long fuzz run: every target to at least 10 million executions, each in
# four pieces on a shared corpus, at most six processes at once.
#   fuzz/long_run.sh [build-dir] [executions]
# A build without sanitizers (configured with -DZEP_SANITIZE=) runs about
# four times faster; the models' checks and crashes are caught either way.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec "$here/run.sh" -b "${1:-$here/../build-fuzz}" -n "${2:-10000000}" -s 4 -j 6
