#!/usr/bin/env bash
# The pages take from the README's shared tables what concerns their own
# program, and nothing of the others'.
#   check_shared.sh MAN-DIR
set -euo pipefail
dir=$1
status=0
text() { LC_ALL=C.UTF-8 MANWIDTH=200 man --nj --nh -E UTF-8 -l "$dir/$1" 2>/dev/null; }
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
# The NAME lines keep their marks' text: "*.*", every run mode.
has pkzip.1 1 "pkzip -EX <base> <dir>*.* builds <base>.ZIP"
has zepibbs.1 1 "IN|LIN|OUT|FULL|HUB|READ|STATUS sends"
# A page says what its own program takes and how it ends.
has lgrank.1 0 "takes no arguments"
has lgrank.1 1 "an empty name after --html or --site (one line, nothing touched)"
has lgrank.1 1 "also writes the bulletin as one HTML page to FILE"
has pkunzip.1 1 "only tests the archive; nothing is written"
has pkunzip.1 0 "adds the files to the archive that is there"
has pkzip.1 1 "adds the files to the archive that is there"
has pkzip.1 0 "every entry was unpacked"
has zepibbs.1 1 "the run mode, one word of the table of run modes"
has npcgen.1 0 "the run mode, one word of the table of run modes"
for page in zepcfg.1 zepibbs.1 lgrank.1 npcgen.1 dremmick.1 plyrupg.1 onnowfix.1 ddsetup.1 viewer.1 pkzip.1 pkunzip.1; do
  for section in OPTIONS ENVIRONMENT "EXIT STATUS"; do
    grep -q "^$section\$" <<<"$(text $page)" || { echo "$page: no $section section"; status=1; }
  done
  has $page 1 "--version"
done
has lgrank.1 1 "ZEP_LOCK_WAIT"
has pkzip.1 0 "ZEP_LOCK_WAIT"
has viewer.1 1 "LC_ALL"
has zepibbs.1 1 "looked along for pkzip and pkunzip after the current directory"
has zepcfg.1 0 "looked along for pkzip and pkunzip"
has zepcfg.1 1 "looked along for ddsetup and viewer after the current directory"
has zepcfg.1 1 "its overlay, when none lies beside the program"
has npcgen.1 0 "its overlay, when none lies beside the program"
has pkunzip.1 1 "where the package installs it, off PATH (run it by its full path)"
has zepcfg.1 0 "where the package installs it, off PATH"
# No page shows another program's example.
has dremmick.1 0 "| zepcfg"
has lgrank.1 0 "| zepcfg"
has zepcfg.1 1 "printf 'Y\\n\\n\\n\\n\\n' | zepcfg"
has zepcfg.1 0 "lgrank --html"
has pkzip.1 0 "pkunzip [-e]"
exit $status
