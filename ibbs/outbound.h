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
// characters ("66:100/1" gives 661001). OUT and FULL name their archive
// after the sending board's own address, so that the archives of different
// boards never meet under one name in the hub's inbound.
std::string ArchiveNameFor(std::string_view address);

// What became of a packet, in the order of what a sysop must see: nothing
// to send (an empty outgoing directory), sent, not sent for want of a name
// today, not sent for any other reason (the screen says why).
enum class SendResult { kNothing, kSent, kNoName, kFailed };
// The one of the two a sysop must see first.
SendResult Worse(SendResult a, SendResult b);

// Packs OutfilesDir into an archive of OutzipDir and writes the file-attach
// message to receiver. An archive that a message of ours still attaches
// and the tosser has not taken (the message is there, not marked Sent) is
// never replaced: the files are added to it and no second message is
// written. Any other packet gets a name of its own, <name>.Z<day><slot>
// (the day of the week 0 to 6, the slot the first of 0-9, A-Z that no file
// of OutzipDir has and that was not given this week, recorded in
// OutzipDir/sent once a packet is built under it: a run that sends nothing
// uses up no name); with all 36 of the day taken nothing is sent. Archives
// of <name> that no waiting message attaches go once six days old. When
// asked, the files the archive then holds as they are leave OutfilesDir
// (the rest stay, each named with a line); a run cut short before the
// message is written keeps them all. kSent when the packing
// succeeded (or found nothing new for a waiting archive) and a message
// attaches the archive.
SendResult SendPacket(Context& ctx, const IbbsConfig& cfg, std::string_view name,
                      std::string_view receiver, bool empty_after);

// Run mode HUB: one packet to every route of ROUTE.CFG, then, when every
// route was sent, the files that every route's archive holds as they are
// leave OutfilesDir. A route without a net address or a usable archive
// name, or with the archive name of an earlier route, ends the run with a
// one-line error naming its line before anything is packed. The worst of
// the routes' results; kFailed without ROUTE.CFG, kNothing without routes.
SendResult SendRoutes(Context& ctx, const IbbsConfig& cfg);

struct Route {
  std::string address;  // field 1
  std::string name;     // field 2, the archive base name
  int line = 0;         // its line number in ROUTE.CFG, from 1
};
// The routes of ROUTE.CFG in the current directory (comments and empty lines
// left out); nullopt when there is no such file.
std::optional<std::vector<Route>> ReadRoutes(const Context& ctx);

}  // namespace zep
