#!/usr/bin/env bash
# The pages take from the README's shared tables what concerns their own
# program, and nothing of the others'.
#   check_shared.sh MAN-DIR
set -euo pipefail
dir=$1
status=0
text() { LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$dir/$1" 2>/dev/null; }
has() {
  grep -qF -- "$3" <<<"$(text "$1")" && found=1 || found=0
  if [ "$found" -ne "$2" ]; then
    echo "$1: expected $([ "$2" -eq 1 ] && echo "" || echo "no ")\"$3\""
    status=1
  fi
}
has zepcfg.1 0 "zepcfg: its overlay"
has zepcfg.1 1 "its overlay zepcfg.ovr is missing"
has zepcfg.1 0 "a list holds fewer entries"
has npcgen.1 1 "one of its three lists is missing"
has npcgen.1 0 "zepcfg.ovr is missing"
has pkzip.1 1 "nothing to pack: an archive there stays as it is"
has pkzip.1 0 "not a ZIP archive, or its data is damaged"
has pkunzip.1 1 "not a ZIP archive, or its data is damaged"
has pkunzip.1 0 "nothing to pack: an archive there stays as it is"
has viewer.1 1 "no file named, or the file cannot be opened"
has viewer.1 0 "zep.ctl cannot be read"
has zepibbs.1 1 "LIN    unpacks what is already in inzip, then imports"
has lgrank.1 1 "another run of the tools worked in the game directory"
has viewer.1 0 "another run of the tools worked in the game directory"
has lgrank.1 1 "ranks the gangsters of every league board"
exit $status
