#!/usr/bin/env bash
# Installs what is missing, builds the programs, makes a demo game directory
# under the checkout (demo/) and runs the sysop's main jobs in it: the
# on-now repair (which runs the pack first) and the league rankings, then
# shows the bulletin the board's callers would see.
set -euo pipefail
cd "$(dirname "$0")/.."
top=$(pwd)
bash scripts/deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j"$(nproc)"
bin="$top/build/bin"
demo="$top/demo"
"$bin/zepdemo" "$demo"
for list in names.txt weapons.txt phrases.txt; do
  [ -f "npc/data/$list" ] && cp "npc/data/$list" "$demo/$list"
done
cd "$demo"
run() {
  if [ -x "$bin/$1" ]; then
    echo "== $1"
    "$bin/$1" || echo "($1 ended with exit code $?)"
  fi
}
# onnowfix runs dremmick when it finds it; on Linux it looks beside itself.
run onnowfix
run lgrank
if [ -f ansi/ibtops.ans ]; then
  echo "== ansi/ibtops.ans"
  iconv -f CP437 -t UTF-8 ansi/ibtops.ans 2>/dev/null || cat ansi/ibtops.ans
  echo
fi
if [ ! -x "$bin/onnowfix" ] && [ ! -x "$bin/lgrank" ]; then
  run zepsmoke
fi
echo "Demo game directory: $demo"
