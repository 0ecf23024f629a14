#!/usr/bin/env bash
# Every example command of the documents runs as written with the programs
# of the build, so a document cannot drift from the programs. A block of
# code lines (indented by four blanks, or fenced) that starts one of our
# programs must follow a mark that says what it is:
#   <!-- example: in an empty directory[; makes PATH...][; shows TEXT] -->
#   <!-- example: in a game directory[; makes PATH...][; shows TEXT] -->
#   <!-- synopsis -->           (a usage line, not run)
# Each example block runs line by line (comment lines left out) in a new
# directory of its set-up, with standard input empty and the programs of
# ZEP_BIN_DIR first on PATH; each line must end with 0 and the block must
# leave every PATH it names (a trailing / names a directory) and write
# TEXT to standard output, or standard error, on one of its lines. "A game
# directory" is the demo game directory that scripts/demo.sh shows (made by
# zepdemo) with the IBBS.CFG of the IBBS.CFG(5) page's example.
#   ZEP_BIN_DIR=build/bin examples.sh IBBS.CFG-PAGE-SOURCE DOCUMENT...
set -uo pipefail
bin=$(cd "${ZEP_BIN_DIR:?ZEP_BIN_DIR names the built programs}" && pwd) || exit 1
ibbs_page=$1
shift
programs="zepcfg|zepibbs|lgrank|npcgen|dremmick|plyrupg|onnowfix|ddsetup|viewer|pkzip|pkunzip"
# A line that starts one of them: first, or after a pipe, ; or &.
starts_ours="(^|[|;&][[:space:]]*)($programs)([[:space:]]|\$)"
mark_line='^[[:space:]]*<!-- (example: .*|synopsis) -->[[:space:]]*$'
comment_line='^[[:space:]]*#'
fence_line='^[[:space:]]*```'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "$*"; status=1; }

# The example file of the IBBS.CFG page, with the CR LF line ends of the file.
ibbs_cfg() {
  awk '/^## EXAMPLE/ { on = 1; next } /^## / { on = 0 } on && /^    / { printf "%s\r\n", substr($0, 5) }' "$ibbs_page"
}

set_up() {
  local where=$1 dir=$2
  case "$where" in
    "in an empty directory") mkdir "$dir" ;;
    "in a game directory")
      "$bin/zepdemo" "$dir" >/dev/null || return 1
      ibbs_cfg >"$dir/IBBS.CFG"
      [ -s "$dir/IBBS.CFG" ] || return 1
      ;;
    *) return 2 ;;
  esac
}

# run_block DOCUMENT:LINE MARK LINES...
run_block() {
  local at=$1 mark=$2
  shift 2
  local said=${mark#example: } where makes="" shows="" dir part
  where=${said%%;*}
  local -a parts
  IFS=';' read -ra parts <<<"${said#"$where"}"
  for part in "${parts[@]}"; do
    part=${part# }
    case "$part" in
      "makes "*) makes=${part#makes } ;;
      "shows "*) shows=${part#shows } ;;
      "") ;;
      *) fail "$at: \"$part\" in the mark is neither \"makes\" nor \"shows\""; return ;;
    esac
  done
  dir="$work/$((++blocks))"
  set_up "$where" "$dir"
  case $? in
    0) ;;
    2) fail "$at: no set-up \"$where\" (marks: in an empty directory, in a game directory)"; return ;;
    *) fail "$at: the set-up \"$where\" failed"; return ;;
  esac
  local line
  : >"$work/all"
  for line in "$@"; do
    [[ "$line" =~ $comment_line || -z "${line// /}" ]] && continue
    (cd "$dir" && PATH="$bin:$PATH" bash -c "$line" </dev/null >"$work/out" 2>"$work/err")
    local code=$?
    if [ "$code" -ne 0 ]; then
      fail "$at: \"$line\" ended with $code (standard error: $(tr '\n' ' ' <"$work/err"))"
      return
    fi
    cat "$work/out" "$work/err" >>"$work/all"
  done
  [ -z "$shows" ] || grep -qF -- "$shows" "$work/all" || fail "$at: the example did not show \"$shows\""
  local path
  for path in $makes; do
    if [[ "$path" == */ ]]; then [ -d "$dir/$path" ] || fail "$at: no directory $path after the example"
    else [ -f "$dir/$path" ] || fail "$at: no file $path after the example"; fi
  done
  ran=$((ran + 1))
}

blocks=0
ran=0
for doc in "$@"; do
  mark="" block=() start=0 fenced=0 number=0
  finish() {
    if [ ${#block[@]} -gt 0 ]; then
      local ours=0 l
      for l in "${block[@]}"; do
        [[ "$l" =~ $comment_line ]] && continue
        [[ "$l" =~ $starts_ours ]] && ours=1
      done
      if [[ "$mark" == example:* ]]; then
        run_block "$doc:$start" "$mark" "${block[@]}"
      elif [ "$mark" != synopsis ] && [ "$ours" -eq 1 ]; then
        fail "$doc:$start: an example without a mark (<!-- example: ... --> or <!-- synopsis -->): ${block[0]}"
      fi
      mark=""
    fi
    block=()
  }
  while IFS= read -r text || [ -n "$text" ]; do
    number=$((number + 1))
    if [[ "$text" =~ $fence_line ]]; then
      if [ "$fenced" -eq 1 ]; then fenced=0; finish; else finish; fenced=1; start=$((number + 1)); fi
      continue
    fi
    if [ "$fenced" -eq 1 ]; then block+=("$text"); continue; fi
    if [[ "$text" == "    "* ]]; then
      [ ${#block[@]} -eq 0 ] && start=$number
      # A line that ends in a backslash goes on in the next one.
      if [ ${#block[@]} -gt 0 ] && [[ "${block[-1]}" == *\\ ]]; then
        block[-1]="${block[-1]%\\}${text:4}"
      else
        block+=("${text:4}")
      fi
      continue
    fi
    finish
    if [[ "$text" =~ $mark_line ]]; then
      mark=${BASH_REMATCH[1]}
    elif [ -n "$(tr -d '[:space:]' <<<"$text")" ]; then
      mark=""
    fi
  done <"$doc"
  finish
done
[ "$ran" -gt 0 ] || fail "no example ran"
[ "$status" -eq 0 ] && echo "$ran example blocks ran as written"
exit $status
