// What a board sent last of its own files, so that the hub never brings it
// back an earlier one.
//
// A board's own files are users<N>.dat and ghetto<N>.dat, N each record of
// site.dat whose NodeNumber is the board's address (compared as parsed
// addresses). The game leaves them in outfiles, and the board takes them
// into data only as the hub relays them back with every board's. The hub
// stamps what it relays with its own time, so the entries' times
// (packed_order.h) cannot tell a relay of what the board sent before from
// one of what it sent last: a relay made before the board's newer packet
// reached the hub holds the older file, stamped later.
//
// The rule: OUT, FULL and HUB record the size and CRC-32 (as pkzip stores
// it) of each of the board's own files they send, in ownsent.dat of the
// game directory (one line per file: name, size, CRC-32 in hex), replaced
// whole and atomically when that changes: from outfiles before the packer
// runs (a waiting archive that a message attaches goes with what the
// packer adds to it), and from what the archive holds before its message
// is written. The import takes a board's own file from a sender
// only when it is the one recorded, or when the record has none of that
// name (a new board, or one restored without it); any other is skipped with
// a line and removed from infiles: it is what the board sent before, and
// the hub relays the newer one once it has it. A record ahead of what was
// sent (a run killed or failed after it) is harmless: the files it
// describes stay in outfiles until a packet holds them.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zep {

struct ArchiveMember;
struct Context;
struct IbbsConfig;

inline constexpr const char* kOwnSentRecord = "ownsent.dat";

// The board's own files (lower case) by site.dat's NodeNumbers, in record
// order; none when no record names own_address.
std::set<std::string> OwnFileNames(const std::string& own_address, const std::vector<std::string>& node_numbers);

// ownsent.dat: what the board sent last of each of its own files.
class OwnSentRecord {
 public:
  // Reads ownsent.dat of the current directory; lines that are no record
  // are passed over (the next change writes the file anew without them).
  void Load(const Context& ctx);
  // Records what a packet holds of the board's own files (own: their
  // names, lower case); entries of names that are no longer the board's
  // go. ownsent.dat is replaced only when that changes it.
  void Sent(const Context& ctx, const std::set<std::string>& own, const std::vector<ArchiveMember>& members);
  // Whether the board's own file of this name (lower case), received at a
  // host path, is the one it sent last, or none is recorded.
  bool MayTake(const std::string& lower, const std::string& host_path) const;

 private:
  std::map<std::string, std::pair<uint64_t, uint32_t>> last_;  // name -> size, CRC-32
};

// Records the board's own files that outfiles holds, before they are
// packed: an archive a message already attaches goes with them as soon as
// the packer adds them. site.dat of the current directory names the
// board's own files.
void RecordOwnOutgoing(const Context& ctx, const IbbsConfig& cfg);
// Records what a packet of this board holds, once packed, before its
// message is written.
void RecordOwnSent(const Context& ctx, const IbbsConfig& cfg, const std::vector<ArchiveMember>& members);

}  // namespace zep
