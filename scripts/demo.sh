#!/usr/bin/env bash
# Installs what is missing, builds the programs, makes a demo game directory
# under the checkout (demo/) and runs the sysop's main jobs in it: the
# on-now repair (which runs the pack first) and the league rankings, then
# shows the bulletin the board's callers would see.
#   scripts/demo.sh                          the programs of the build
#   scripts/demo.sh --installed [ROOT]       the installed programs of ROOT/usr
#                                            (/ by default: the package's);
#                                            ends non-zero when a job fails
# The demo directory itself is made by zepdemo of the build in either case.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
installed=0
root=""
if [ "${1:-}" = "--installed" ]; then
  installed=1
  root=${2:-}
  root=${root%/}
fi
bash scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
if [ "$installed" -eq 1 ]; then
  cmake --build build -j"$(nproc)" --target zepdemo
  bin="$root/usr/bin"
  lists="$root/usr/share/zep"
  demo="$top/demo-installed"
  rm -rf "$demo"
else
  cmake --build build -j"$(nproc)"
  bin="$top/build/bin"
  lists="npc/data"
  demo="$top/demo"
fi
"$top/build/bin/zepdemo" "$demo"
for list in names.txt weapons.txt phrases.txt; do
  [ -f "$lists/$list" ] && cp "$lists/$list" "$demo/$list"
done
cd "$demo"
failed=0
run() {
  if [ -x "$bin/$1" ]; then
    echo "== $1"
    "$bin/$1" || { echo "($1 ended with exit code $?)"; failed=1; }
  elif [ "$installed" -eq 1 ]; then
    echo "($bin/$1 is not installed)"
    failed=1
  fi
}
# onnowfix runs dremmick when it finds it; on Linux it looks beside itself.
run onnowfix
run lgrank
if [ -f ansi/ibtops.ans ]; then
  echo "== ansi/ibtops.ans"
  iconv -f CP437 -t UTF-8 ansi/ibtops.ans 2>/dev/null || cat ansi/ibtops.ans
  echo
elif [ "$installed" -eq 1 ]; then
  echo "(no bulletin ansi/ibtops.ans)"
  failed=1
fi
if [ "$installed" -eq 0 ] && [ ! -x "$bin/onnowfix" ] && [ ! -x "$bin/lgrank" ]; then
  run zepsmoke
fi
echo "Demo game directory: $demo"
if [ "$installed" -eq 1 ]; then
  # The pack ran (users.old), and the package holds the lists npcgen reads.
  [ -f data/users.old ] || { echo "(the pack left no data/users.old)"; failed=1; }
  for list in names.txt weapons.txt phrases.txt; do
    [ -s "$list" ] || { echo "(no $lists/$list)"; failed=1; }
  done
fi
exit "$failed"
