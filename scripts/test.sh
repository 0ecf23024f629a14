#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and
# runs the whole test suite; then builds once more in Release (-O3) with
# warnings as errors, and runs the whole suite again built with
# AddressSanitizer and UndefinedBehaviorSanitizer. Each build has its own
# directory (build, build-release, build-asan).
#   scripts/test.sh            all three
#   scripts/test.sh --quick    the first only
set -euo pipefail
cd "$(dirname "$0")/.."
quick=0
[ "${1:-}" = "--quick" ] && quick=1
jobs="${ZEP_JOBS:-$(nproc)}"
stage() { printf '\n=== %s (%s)\n' "$1" "$(date -u +%H:%M:%S)"; }

bash scripts/deps.sh

stage "default build and test suite"
cmake -S . -B build -G Ninja -DZEP_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs" --timeout 600
[ "$quick" -eq 1 ] && exit 0

stage "Release build, warnings as errors"
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEP_WERROR=ON
cmake --build build-release -j"$jobs"

stage "test suite under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEP_WERROR=ON \
  -DZEP_SANITIZE=address,undefined -DZEP_BUILD_BENCH=OFF
cmake --build build-asan -j"$jobs"
# Any finding ends the process that made it with a failure, so the test fails.
ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 600
stage "done"
