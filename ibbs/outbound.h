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

struct NetNode {
  int16_t net = 0;
  int16_t node = 0;
};
// Net and node of zone:net/node[.point]; nullopt without ':' or a later '/'.
std::optional<NetNode> ParseAddress(std::string_view address);

// Packs OutfilesDir into OutzipDir<name>.ZIP and writes the file-attach
// message to receiver; empties OutfilesDir afterwards when asked and the
// packing succeeded. True when the packing succeeded.
bool SendPacket(Context& ctx, const IbbsConfig& cfg, std::string_view name,
                std::string_view receiver, bool empty_after);

// Run mode HUB: one packet to every route of ROUTE.CFG, then OutfilesDir
// emptied once when every route was packed.
void SendRoutes(Context& ctx, const IbbsConfig& cfg);

struct Route {
  std::string address;  // field 1
  std::string name;     // field 2, the archive base name
};
// The routes of ROUTE.CFG in the current directory (comments and empty lines
// left out); nullopt when there is no such file.
std::optional<std::vector<Route>> ReadRoutes(const Context& ctx);

}  // namespace zep
