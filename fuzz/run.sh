#!/usr/bin/env bash
# Runs every fuzz target of a build made with -DZEP_FUZZ=ON and reports the
# executions of each. A target starts from its seeds in fuzz/corpus/<name>
# (copied, so the repository's corpus stays as it is) and stops after the
# given time or number of executions, whichever comes first (10 seconds
# when neither is given). Exit status 1 when any target found something; its
# crash input is kept in the work directory.
#
#   fuzz/run.sh [-b build-fuzz] [-t seconds] [-n executions] [-s pieces] [-j parallel] [-w workdir] [target...]
#
# -s splits each target into pieces run as separate processes on one shared
# corpus (their executions add up); -j is how many processes run at once.
# fuzz/long_run.sh is the long run: at least 10 million executions a target.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$here/../build-fuzz"
seconds=""
runs=""
pieces=1
parallel=6
work=""
while getopts "b:t:n:s:j:w:" opt; do
  case "$opt" in
    b) build="$OPTARG" ;;
    t) seconds="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    s) pieces="$OPTARG" ;;
    j) parallel="$OPTARG" ;;
    w) work="$OPTARG" ;;
    *) sed -n 2,13p "$0" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bin="$build/fuzz"
[ -d "$bin" ] || { echo "no fuzz targets in $bin (configure with CXX=clang++ -DZEP_FUZZ=ON)" >&2; exit 2; }
[ -n "$work" ] || work="$(mktemp -d "${TMPDIR:-/tmp}/zep-fuzz.XXXXXX")"
mkdir -p "$work"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$bin"/fuzz_*; do [ -x "$f" ] && targets+=("$(basename "$f")"); done
fi

[ -n "$seconds$runs" ] || seconds=10
LIMIT=""
[ -z "$seconds" ] || LIMIT="-max_total_time=$seconds"
[ -z "$runs" ] || LIMIT="$LIMIT -runs=$(((runs + pieces - 1) / pieces))"

jobs=()
for t in "${targets[@]}"; do
  name="${t#fuzz_}"
  mkdir -p "$work/$name/corpus" "$work/$name/found"
  if [ -d "$here/corpus/$name" ]; then cp -n "$here/corpus/$name"/* "$work/$name/corpus/" 2>/dev/null || true; fi
  for ((p = 1; p <= pieces; p++)); do jobs+=("$t $p"); done
done

run_piece() {
  local t="$1" p="$2" name="${1#fuzz_}"
  local log="$work/$name/piece$p.log"
  # shellcheck disable=SC2086
  if "$bin/$t" $LIMIT -print_final_stats=1 -artifact_prefix="$work/$name/found/" \
      "$work/$name/corpus" >"$log" 2>&1; then
    echo "ok" >"$log.status"
  else
    echo "failed" >"$log.status"
  fi
}
export -f run_piece
export bin work LIMIT

start=$(date +%s)
printf '%s\n' "${jobs[@]}" | xargs -P "$parallel" -L 1 bash -c 'run_piece "$@"' _
end=$(date +%s)

status=0
printf '%-24s %14s %12s %10s  %s\n' target executions cpu-seconds per-second result
for t in "${targets[@]}"; do
  name="${t#fuzz_}"
  total=0
  secs=0
  result=ok
  for log in "$work/$name"/piece*.log; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    total=$((total + ${n:-0}))
    s=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)
    secs=$((secs + ${s:-0}))
    [ "$(cat "$log.status" 2>/dev/null)" = ok ] || result=FAILED
  done
  if [ "$result" != ok ]; then
    status=1
    result="FAILED: $(ls "$work/$name/found" | head -3 | tr '\n' ' ')"
    grep -h -m3 -E "MODEL MISMATCH|ERROR: |runtime error|  got:|  want:" "$work/$name"/piece*.log | sed 's/^/    /' >&2 || true
  fi
  printf '%-24s %14d %12d %10d  %s\n' "$t" "$total" "$secs" $((total / (secs > 0 ? secs : 1))) "$result"
done
echo "wall time $((end - start)) s; logs and findings: $work"
exit $status
