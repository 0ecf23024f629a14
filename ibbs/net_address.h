// The league's addresses and mailer directories as IBBS.CFG, ROUTE.CFG and
// the set-up questions hold them, and the checks a run makes before it
// touches anything.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zep {

struct Context;

// A FidoNet address: zone:net/node or zone:net/node.point, decimal digits
// only, each number 0 to 32767 (a stored message keeps each in a signed
// 16-bit word).
struct NetAddress {
  int16_t zone = 0, net = 0, node = 0, point = 0;
  // One board: zone, net, node and point alike (".0" is no point).
  friend bool operator==(const NetAddress&, const NetAddress&) = default;
};
inline constexpr int32_t kMaxAddressNumber = 32767;

// The address the whole text spells, or nullopt: no blanks, signs, domains
// or other characters around or inside it.
std::optional<NetAddress> ParseNetAddress(std::string_view text);

// What keeps a mailer directory setting (the netmail directory, the
// received files) from being used. The mailer's directories lie outside
// the game's, so a setting names one by its absolute path: "/var/spool/..."
// or the DOS form "C:\FD\NETMAIL" (whose drive is the root).
enum class MailerDirFault {
  kNone,          // usable: an existing directory, named absolutely
  kEmpty,         // nothing there
  kRelative,      // not an absolute path
  kRoot,          // the root directory itself
  kMissing,       // no such directory
  kNotDirectory,  // something else than a directory
};
MailerDirFault CheckMailerDir(const Context& ctx, std::string_view value);

// The words for a fault ("is not an absolute path"), empty for kNone.
std::string_view MailerDirFaultText(MailerDirFault fault);

// Whether a value is an absolute path, in Linux or DOS form.
bool IsAbsolutePath(std::string_view value);

}  // namespace zep
