// Who sent a game message and what each board may send: the one place the
// exchange compares addresses and judges a sender.
//
// Addresses are compared as parsed (zone, net, node, point; ".0" is no
// point), never as text. A message names its sender three times: in its
// identification line ("IBBS:", field 3), in its header (OrigNet and
// OrigNode, with the zone and point of its INTL and FMPT lines) and in its
// INTL line; all three must name one board. Where ARRIVAL.CFG gives a link
// its own arrival directory, the archive must also lie in the directory of
// the board the message names.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net_address.h"

namespace zep {

struct ArrivalDir;
struct IbbsConfig;
struct NetMessage;

// Whether two texts are addresses of one board; false when either is no
// net address.
bool SameAddress(std::string_view a, std::string_view b);

// "66:100/1", or "66:100/1.5" for a point.
std::string AddressText(const NetAddress& a);

// The sender a game message names, or why it names none.
struct MessageSender {
  std::optional<NetAddress> address;  // set when the three agree
  std::string claimed;                // field 3 of the identification line, as written
  std::string fault;                  // why not: "its header says 66:100/2", ...
};
MessageSender SenderOf(const NetMessage& msg);

// Where a message's archive is taken from: the claimed sender's arrival
// directory where ARRIVAL.CFG names any (empty dir and a fault when the
// sender has none), else IBBS.CFG's directory of received files.
struct ArchiveSource {
  std::string dir;    // a prefix, as IBBS.CFG or ARRIVAL.CFG holds it
  bool proven = false;  // the mailer received it from that link
  std::string fault;
};
ArchiveSource SourceFor(const std::vector<ArrivalDir>& arrival, const NetAddress& sender,
                        const IbbsConfig& cfg);

// This board's hub: ToAddress, unless the board sends to itself (a hub).
std::optional<std::string> HubOf(const IbbsConfig& cfg);

// The roles. A file without a recorded sender (nullopt: the sysop's LIN)
// counts as the hub's. site.dat, the game's programs and the packs come
// only from the hub.
bool IsHub(const std::optional<std::string>& sender, const std::optional<std::string>& hub);
bool MayBringHubFiles(const std::optional<std::string>& sender, const std::optional<std::string>& hub);
// users<N>.dat and ghetto<N>.dat come from board N (its NodeNumber) or the
// hub, which relays every board's.
bool MayBringBoardFiles(const std::optional<std::string>& sender, const std::optional<std::string>& hub,
                        std::string_view node_number);
// Whether a message's sender may send this board anything: the hub, or a
// board of site.dat.
bool IsLeagueSender(const NetAddress& sender, const IbbsConfig& cfg, const std::vector<std::string>& league);

}  // namespace zep
