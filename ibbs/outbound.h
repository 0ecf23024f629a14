// The sending half of the exchange: the outgoing directory packed into one
// archive and attached to a netmail message for the mailer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zep {

struct Context;
struct IbbsConfig;

// The archive base name for an address: ':', '/' and '.' removed, at most 8
// characters ("66:100/0" gives 661000).
std::string ArchiveNameFor(std::string_view address);

// Packs OutfilesDir into OutzipDir<name>.ZIP and writes the file-attach
// message to receiver; empties OutfilesDir afterwards when asked, the
// packing succeeded and the message is written (a run cut short before
// keeps the files for the next). True when the packing succeeded.
bool SendPacket(Context& ctx, const IbbsConfig& cfg, std::string_view name,
                std::string_view receiver, bool empty_after);

// Run mode HUB: one packet to every route of ROUTE.CFG, then OutfilesDir
// emptied once when every route was packed. A route without a net address
// or a usable archive name ends the run with a one-line error naming its
// line before anything is packed.
void SendRoutes(Context& ctx, const IbbsConfig& cfg);

struct Route {
  std::string address;  // field 1
  std::string name;     // field 2, the archive base name
  int line = 0;         // its line number in ROUTE.CFG, from 1
};
// The routes of ROUTE.CFG in the current directory (comments and empty lines
// left out); nullopt when there is no such file.
std::optional<std::vector<Route>> ReadRoutes(const Context& ctx);

}  // namespace zep
