#!/usr/bin/env bash
# Sets up one board of a league that carries its InterBBS mail over FidoNet
# with binkd (the mailer) and crashmail (the tosser, *.msg netmail): the
# mail directories, crashmail.prefs, binkd.cfg, the toss command, the game's
# IBBS.CFG and path files (and, on the hub, ROUTE.CFG and site.dat).
#
#   zep-league-setup NODE-DIR GAME-DIR ADDRESS LISTEN HUB-ADDRESS LINK...
#
#   NODE-DIR     the board's FidoNet directory (netmail, inbound, outbound...)
#   GAME-DIR     the game's main directory, a full path of at most 53
#                characters without blanks: the archive's path
#                (GAME-DIR/outzip/661001.Z10) is a message subject, which
#                holds 71 characters and is split at blanks
#   ADDRESS      this board's address, zone:net/node
#   LISTEN       host:port on which this board's binkd answers
#   HUB-ADDRESS  the league hub's address; the board is the hub when it is
#                its own ADDRESS
#   LINK         ADDRESS,HOST:PORT,PASSWORD[,BOARD NAME] for each board this
#                one talks to: the hub for a member, every member for the hub
#                (the names go into the hub's first site.dat)
#
# Environment: DOOR (the door name, "Zuzazod & Ivivu"), SYSNAME (this
# board's name), SYSOP, LOCATION.
# An IBBS.CFG or ROUTE.CFG that differs from the new one is kept as
# NAME.old (NAME.old.2, ... when that is taken); an existing site.dat and
# path files are left as they are.
# --help shows this text, --version the version; any other word that
# starts with '-' is refused (exit code 2, nothing written).
# With LEAGUE_PRINT=1 nothing is written: each file is printed after a line
# "==> path <==" (site.dat as a list of its records; this is how the league
# guide shows them).
set -euo pipefail

me=zep-league-setup
version=1.0.0
usage() { awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; }
case ${1-} in
  --help) usage; exit 0 ;;
  --version) echo "$me $version"; exit 0 ;;
esac
for arg in "$@"; do
  if [[ $arg == -?* ]]; then
    echo "$me: unknown option \"$arg\"; \"$me --help\" shows what it takes" >&2
    exit 2
  fi
done
if [ $# -lt 6 ]; then
  usage >&2
  exit 2
fi
node=$1 game=$2 own=$3 listen=$4 hub=$5
shift 5
links=("$@")
door=${DOOR:-Zuzazod & Ivivu}
sysname=${SYSNAME:-Board $own}
sysop=${SYSOP:-Sysop}
location=${LOCATION:-}
zone=${own%%:*}
role=member
[ "$own" = "$hub" ] && role=hub
print=${LEAGUE_PRINT:-0}

die() { echo "$me: $*" >&2; exit 2; }

address_ok() { [[ $1 =~ ^[0-9]+:[0-9]+/[0-9]+(\.[0-9]+)?$ ]]; }
for dir in "$node" "$game"; do
  case $dir in
    /*) ;;
    *) die "$dir is not a full path (one that starts with /); nothing written" ;;
  esac
  [[ $dir =~ [[:space:]] ]] && die "\"$dir\" holds a blank: a message subject is split at blanks; nothing written"
done
game=${game%/}
node=${node%/}
# The longest subject: GAME-DIR, "/outzip/" and an eight-letter archive name
# with ".Z10" (18 characters) in the 71 characters of a message subject.
if [ ${#game} -gt 53 ]; then
  die "the game directory $game has ${#game} characters: at most 53 fit into a message subject (71 with /outzip/661001.Z10); nothing written"
fi
address_ok "$own" || die "\"$own\" is not an address zone:net/node; nothing written"
address_ok "$hub" || die "\"$hub\" is not an address zone:net/node; nothing written"
for link in "${links[@]}"; do
  IFS=, read -r addr where password _ <<< "$link"
  address_ok "$addr" || die "link \"$link\": \"$addr\" is not an address zone:net/node; nothing written"
  [ -n "$where" ] && [ -n "$password" ] || die "link \"$link\" is not ADDRESS,HOST:PORT,PASSWORD; nothing written"
done

# The archive name zepibbs gives an address: its digits, at most eight.
archive_name() { local a=${1//[:\/.]/}; echo "${a:0:8}"; }
# The directory that a link's files arrive in (binkd's inbound of its node line).
member_box() { local a=${1//[:\/]/.}; echo "$node/inbound-from/$a"; }

# emit FILE [MODE]: standard input into FILE. A file there already that
# differs is kept as FILE.old (or FILE.old.2, ...) and said so.
emit() {
  if [ "$print" = 1 ]; then
    echo "==> $1 <=="
    cat
    return
  fi
  cat > "$1.tmp"
  [ -n "${2:-}" ] && chmod "$2" "$1.tmp"
  if [ -e "$1" ] && ! cmp -s "$1" "$1.tmp"; then
    local keep=$1.old n=2
    while [ -e "$keep" ]; do keep=$1.old.$n; n=$((n + 1)); done
    cp -p "$1" "$keep"
    echo "$me: $1 differs from the new one: the old one is kept as $keep" >&2
  fi
  mv -f "$1.tmp" "$1"
}
crlf() { sed 's/$/\r/'; }

# A path file of the game (one line ended by CR LF), written when missing.
path_file() {
  if [ "$print" = 1 ]; then
    printf '==> %s <==\n%s\n' "$game/$1" "$2"
  elif [ ! -e "$game/$1" ]; then
    printf '%s\r\n' "$2" > "$game/$1.tmp"
    mv -f "$game/$1.tmp" "$game/$1"
  fi
}

if [ "$print" != 1 ]; then
  mkdir -p "$node"/{etc,netmail,inbound,inbound-insecure,outbound,packets,tmp,log,bad}
  mkdir -p "$game"/{data,ansi,infiles,outfiles,outzip,inzip,backup}
  for link in "${links[@]}"; do
    IFS=, read -r addr _ <<< "$link"
    mkdir -p "$(member_box "$addr")"
  done
fi

{
  echo "; crashmail settings of $sysname ($own), league $role"
  echo "SYSOP \"$sysop\""
  echo "LOGFILE \"$node/log/crashmail.log\""
  echo "LOGLEVEL 3"
  echo "DUPEFILE \"$node/dupes\" 200"
  echo "DUPEMODE IGNORE"
  echo "LOOPMODE IGNORE"
  echo "DEFAULTZONE $zone"
  echo "INBOUND \"$node/inbound\""
  echo "OUTBOUND \"$node/outbound\""
  echo "TEMPDIR \"$node/tmp\""
  echo "CREATEPKTDIR \"$node/tmp\""
  echo "; not the game's outzip: crashmail copies each attachment here to send it"
  echo "PACKETDIR \"$node/packets\""
  echo "STATSFILE \"$node/crashmail.stats\""
  echo "; zepibbs marks its messages Kill-Sent, and they hold kludge lines only"
  echo "ALLOWKILLSENT"
  echo "IMPORTEMPTYNETMAIL"
  echo "AKA $own"
  for link in "${links[@]}"; do
    IFS=, read -r addr _ <<< "$link"
    echo "NODE $addr \"\" \"\""
  done
  for link in "${links[@]}"; do
    IFS=, read -r addr _ <<< "$link"
    echo "ROUTE \"$addr.*\" \"$addr.0\" $own"
  done
  echo "NETMAIL \"NETMAIL\" $own MSG \"$node/netmail\""
  echo "AREA \"BAD\" $own MSG \"$node/bad\""
} | emit "$node/etc/crashmail.prefs"

{
  echo "# binkd settings of $sysname ($own), league $role"
  echo "domain fidonet $node/outbound $zone"
  echo "address $own@fidonet"
  echo "sysname \"$sysname\""
  echo "location \"${location:-Linux}\""
  echo "sysop \"$sysop\""
  echo "nodeinfo 115200,TCP,BINKP"
  echo "log $node/log/binkd.log"
  echo "loglevel 4"
  echo "conlog 4"
  echo "# not 24554: installing binkd starts a service there"
  echo "listen $listen"
  echo "pid-file $node/binkd.pid"
  echo "# files from a board with a password; a board without one lands in"
  echo "# inbound-insecure, which is never tossed"
  echo "inbound $node/inbound"
  echo "inbound-nonsecure $node/inbound-insecure"
  echo "temp-inbound $node/tmp"
  echo "# No overwrite: a file arriving under the name of one that waits is kept"
  echo "# as NAME.1, NAME.2, ... and never replaces it; $node/etc/toss"
  echo "# removes what zepibbs IN has taken and gives the next one its name."
  echo "# Each link's files arrive in a directory of its own (its node line),"
  echo "# where zepibbs IN looks for them (ARRIVAL.CFG): binkd has checked the"
  echo "# link's password for every file there, and two links' files of one name"
  echo "# (661000.ZIP, or packets made in the same second) never meet."
  echo "call-delay 1"
  echo "rescan-delay 1"
  echo "try 1"
  echo "hold 1"
  echo "remove-try-files"
  echo "send-if-pwd"
  for link in "${links[@]}"; do
    IFS=, read -r addr where password _ <<< "$link"
    echo "node $addr@fidonet $where $password - - $(member_box "$addr")"
  done
} | emit "$node/etc/binkd.cfg" 600

{
  echo "#!/bin/sh"
  echo "# Tosses what binkd received for $sysname ($own). crashmail ends with 0"
  echo "# whatever happens: its log is $node/log/crashmail.log."
  echo "# In each receiving directory, first the archives that the last toss"
  echo "# brought in (recorded in .tossed) go once zepibbs IN has taken them: no"
  echo "# message in the netmail directory names them, and no packet of that toss"
  echo "# is left untossed (the archive of a message IN kept aside in"
  echo "# netmail/refused goes into refused/ of the receiving directory)."
  echo "# Then the oldest of a name that binkd kept as NAME.1, NAME.2, ... (a"
  echo "# second file of a name arriving while the first waits) takes the name."
  echo "# While such a file waits, one packet is tossed a run, the oldest, so"
  echo "# that each message finds its own archive under the name it gives."
  echo "set -u"
  echo "prefs=$node/etc/crashmail.prefs"
  echo "netmail=$node/netmail"
  cat <<'TOSS'
# The file names the messages of a directory attach (the subject: 72 bytes
# at 72, up to the first NUL; what follows it is not the subject's).
attached() {
  for m in "$1"/*.msg; do
    [ -f "$m" ] || continue
    dd if="$m" bs=1 skip=72 count=72 2>/dev/null | tr '\000' '\n' | head -n 1 | sed 's,.*[/\\],,'
  done
}
kept='^[^.]+[.][^.]+[.][0-9]+$'
toss_dir() {
  dir=$1
  record=$dir/.tossed
  # A packet is known by its name, inode and change time: the next
  # delivery's packet may have the same name.
  if [ -f "$record" ] && [ -z "$(sed -n 's/^pkt //p' "$record" | while IFS= read -r p; do
      [ "$(stat -c '%i %z' "$dir/${p%% *}" 2>/dev/null)" != "${p#* }" ] || echo "$p"; done)" ]; then
    names=$(attached "$netmail")
    refused=$(attached "$netmail/refused")
    sed -n 's/^arc //p' "$record" | while IFS= read -r f; do
      [ -e "$dir/$f" ] || continue
      printf '%s\n' "$names" | grep -qixF "$f" && continue
      if printf '%s\n' "$refused" | grep -qixF "$f"; then
        mkdir -p "$dir/refused" && mv -f "$dir/$f" "$dir/refused/$f"
      else
        rm -f "$dir/$f"
      fi
    done
  fi
  ls -tr "$dir" | grep -E "$kept" | while IFS= read -r f; do
    [ -e "$dir/${f%.*}" ] || mv "$dir/$f" "$dir/${f%.*}"
  done
  if ls "$dir" | grep -qE "$kept"; then
    packets=$(ls -tr "$dir" | grep -iE '^[^.]+[.]pkt$' | head -n 1)
  else
    packets=$(ls -tr "$dir" | grep -iE '^[^.]+[.]pkt$')
  fi
  {
    for p in $packets; do echo "pkt $p $(stat -c '%i %z' "$dir/$p")"; done
    ls "$dir" | grep -E '^[^.]+[.][^.]+$' | grep -viE '[.]pkt$' | sed 's/^/arc /'
  } > "$record"
  for p in $packets; do
    crashmail SETTINGS "$prefs" TOSSFILE "$dir/$p"
  done
}
TOSS
  for link in "${links[@]}"; do
    IFS=, read -r addr _ <<< "$link"
    echo "toss_dir $(member_box "$addr") || exit"
  done
} | emit "$node/etc/toss" 755

{
  echo "$own"
  echo "$hub"
  echo "$door"
  echo "$node/netmail/"
  echo "$node/inbound/"
  echo "$game/infiles/"
  echo "$game/outfiles/"
  echo "$game/outzip/"
  echo "$game/inzip/"
  echo ""
  echo "(**************  IBBS.CFG - Everything after line 9 is ignored. ************)"
  echo "Line 1:  Your Net Address"
  echo "Line 2:  The To Net Address"
  echo "Line 3:  This Door's Name"
  echo "Line 4:  Netmail Path"
  echo "Line 5:  Incoming File Path"
  echo "Line 6:  Name Of Directory To Decompress Incoming Files To"
  echo "Line 7:  Name Of Directory Holding Outgoing Files To Be Compressed"
  echo "Line 8:  Name Of Directory Holding Compressed Outgoing Files"
  echo "Line 9:  Name Of Directory Holding Compressed Incoming Files"
} | crlf | emit "$game/IBBS.CFG"

# The directory each link's files arrive in: zepibbs IN credits a message's
# files only to the board whose directory its archive lies in.
{
  echo "; ARRIVAL.CFG: the directory binkd receives each link's files into"
  for link in "${links[@]}"; do
    IFS=, read -r addr _ <<< "$link"
    echo "$addr $(member_box "$addr")"
  done
} | crlf | emit "$game/ARRIVAL.CFG"

# The game's path files, as zepcfg's first run writes them: zepibbs FULL
# needs dpath.dat, and zepcfg writes none for directories that are there.
path_file dpath.dat "$game/data"
path_file apath.dat "$game/ansi/"
path_file mpath.dat "$game/infiles"
path_file opath.dat "$game/outfiles"
path_file bapath.dat "$game/backup/"

if [ "$role" = hub ]; then
  {
    echo "; ROUTE.CFG of the league hub $own: address;archive name"
    for link in "${links[@]}"; do
      IFS=, read -r addr _ <<< "$link"
      echo "$addr;$(archive_name "$addr")"
    done
  } | crlf | emit "$game/ROUTE.CFG"

  # site.dat: the hub is site 0, the members follow in the order of the
  # links. Record of 376 bytes: BbsName string[40], Location string[30],
  # NodeNumber string[255], Hub int16, SysopName string[40], two spare int16
  # and InUse; a string is a length byte and its characters (code page 437).
  sites=("$own,$sysname,1,$sysop,$location")
  for link in "${links[@]}"; do
    IFS=, read -r addr _ _ name <<< "$link"
    sites+=("$addr,${name:-Board $addr},0,,")
  done
  field() {  # field WIDTH TEXT: a length-prefixed string of WIDTH characters
    local text
    text=$(printf %s "$2" | iconv -f UTF-8 -t CP437) || die "\"$2\" has a character that code page 437 lacks; nothing more written"
    local LC_ALL=C
    [ ${#text} -le "$1" ] || die "\"$2\" is longer than $1 characters; nothing more written"
    printf "\\$(printf %03o ${#text})"
    printf %s "$text"
    head -c $(($1 - ${#text})) /dev/zero
  }
  if [ "$print" = 1 ]; then
    echo "==> $game/site.dat <=="
    echo "(records of 376 bytes, shown here as a list)"
    n=0
    for site in "${sites[@]}"; do
      IFS=, read -r addr name is_hub _ <<< "$site"
      printf 'site %d: %s "%s"%s\n' $n "$addr" "$name" "$([ "$is_hub" = 1 ] && echo ' (hub)')"
      n=$((n + 1))
    done
  elif [ ! -e "$game/site.dat" ]; then
    for site in "${sites[@]}"; do  # every text fits before anything is written
      IFS=, read -r addr name _ op place <<< "$site"
      { field 40 "$name"; field 30 "$place"; field 255 "$addr"; field 40 "$op"; } > /dev/null
    done
    for site in "${sites[@]}"; do
      IFS=, read -r addr name is_hub op place <<< "$site"
      field 40 "$name"
      field 30 "$place"
      field 255 "$addr"
      printf "\\$(printf %03o "$is_hub")\\000"
      field 40 "$op"
      printf '\000\000\000\000\001'
    done > "$game/site.dat.tmp"
    mv -f "$game/site.dat.tmp" "$game/site.dat"
    n=0
    for site in "${sites[@]}"; do
      IFS=, read -r addr name _ <<< "$site"
      echo "$me: site $n is $addr ($name): its files are users$n.dat and ghetto$n.dat"
      n=$((n + 1))
    done
  else
    echo "$me: $game/site.dat is there already and stays as it is (zepcfg's Edit Sites changes it)" >&2
  fi
fi
