#!/usr/bin/env bash
# Sets up one board of a league that carries its InterBBS mail over FidoNet
# with binkd (the mailer) and crashmail (the tosser, *.msg netmail): the
# mail directories, crashmail.prefs, binkd.cfg and the game's IBBS.CFG (and,
# on the hub, ROUTE.CFG).
#
#   league-node.sh NODE-DIR GAME-DIR ADDRESS LISTEN HUB-ADDRESS LINK...
#
#   NODE-DIR     the board's FidoNet directory (netmail, inbound, outbound...)
#   GAME-DIR     the game's main directory (no blanks: a file-attach subject
#                is a list of file names separated by blanks)
#   ADDRESS      this board's address, zone:net/node
#   LISTEN       host:port on which this board's binkd answers
#   HUB-ADDRESS  the league hub's address; the board is the hub when it is
#                its own ADDRESS
#   LINK         ADDRESS,HOST:PORT,PASSWORD for each board this one talks to:
#                the hub for a member, every member for the hub
#
# Environment: DOOR (the door name, "Zuzazod & Ivivu"), SYSNAME, SYSOP.
# With LEAGUE_PRINT=1 nothing is written: each file is printed after a line
# "==> path <==" (this is how the league guide shows them).
set -euo pipefail

if [ $# -lt 6 ]; then
  sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
node=$1 game=$2 own=$3 listen=$4 hub=$5
shift 5
links=("$@")
door=${DOOR:-Zuzazod & Ivivu}
sysname=${SYSNAME:-Board $own}
sysop=${SYSOP:-Sysop}
zone=${own%%:*}
role=member
[ "$own" = "$hub" ] && role=hub

# The archive name zepibbs gives an address: its digits, at most eight.
archive_name() { local a=${1//[:\/.]/}; echo "${a:0:8}"; }

print=${LEAGUE_PRINT:-0}
emit() {  # emit FILE [MODE]: standard input into FILE
  if [ "$print" = 1 ]; then
    echo "==> $1 <=="
    cat
  else
    cat > "$1.tmp"
    [ -n "${2:-}" ] && chmod "$2" "$1.tmp"
    mv -f "$1.tmp" "$1"
  fi
}
crlf() { sed 's/$/\r/'; }

if [ "$print" != 1 ]; then
  mkdir -p "$node"/{etc,netmail,inbound,inbound-insecure,outbound,packets,tmp,log,bad}
  mkdir -p "$game"/{data,ansi,infiles,outfiles,outzip,inzip}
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
    IFS=, read -r addr _ _ <<< "$link"
    echo "NODE $addr \"\" \"\""
  done
  for link in "${links[@]}"; do
    IFS=, read -r addr _ _ <<< "$link"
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
  echo "location \"Linux\""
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
  echo "# a new archive replaces an old one of the same name (never kept as *.ZIP.1,"
  echo "# which no netmail message names)"
  echo "overwrite *.ZIP *.zip"
  echo "call-delay 1"
  echo "rescan-delay 1"
  echo "try 1"
  echo "hold 1"
  echo "remove-try-files"
  echo "send-if-pwd"
  for link in "${links[@]}"; do
    IFS=, read -r addr where password <<< "$link"
    echo "node $addr@fidonet $where $password"
  done
} | emit "$node/etc/binkd.cfg" 600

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

if [ "$role" = hub ]; then
  {
    echo "; ROUTE.CFG of the league hub $own: address;archive name"
    for link in "${links[@]}"; do
      IFS=, read -r addr _ _ <<< "$link"
      echo "$addr;$(archive_name "$addr")"
    done
  } | crlf | emit "$game/ROUTE.CFG"
fi
