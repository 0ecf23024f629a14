// Stored netmail: one FidoNet stored message (the 190-byte header of the
// classic *.msg layout, then the text up to a NUL) per file in the mailer's
// netmail directory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace zep {

class Clock;
struct Context;
struct IbbsConfig;

inline constexpr size_t kMessageHeaderSize = 190;
inline constexpr int kMaxMessageLines = 100;
// The reader keeps at most this much of a message file; a real one is far
// smaller (the game's messages are a few kludge lines).
inline constexpr size_t kMaxMessageFileBytes = 65536;

struct NetMessage {
  std::string FromName;  // at most 35 characters
  std::string ToName;    // at most 35
  std::string Subject;   // at most 72 (71 written)
  std::string DateTime;  // at most 19
  int16_t DestNode = 0, OrigNode = 0, Cost = 0, OrigNet = 0, DestNet = 0;
  uint16_t ReplyTo = 0, Attribute = 0, NextReply = 0;
  int16_t LineCount = 0;
  // Lines 1 to 100 of the text (Lines[0] is line 1), at most 85 characters.
  std::array<std::string, kMaxMessageLines> Lines;

  std::string& Line(int n) { return Lines[static_cast<size_t>(n - 1)]; }
  const std::string& Line(int n) const { return Lines[static_cast<size_t>(n - 1)]; }
};

// Attribute bits.
inline constexpr uint16_t kMsgPrivate = 0x0001, kMsgCrash = 0x0002, kMsgSent = 0x0008,
                          kMsgFileAttached = 0x0010, kMsgKillSent = 0x0080, kMsgLocal = 0x0100;

// The first text line holding key ("IBBS:", "TID"), or nullptr.
const std::string* FindMessageLine(const NetMessage& msg, std::string_view key);

// Whether a message's To name is the door's: letter case and the blanks
// around it do not count (the set-up questions keep the door name as typed,
// the editor upper-cases it); a door name longer than the 35 characters of
// the name field is compared as the sending board writes it, cut to them.
bool ToNameIsDoor(std::string_view to_name, const std::string& door);

// Whether a TID line names the door after "IBBS /": any letter case, blanks
// around it, nothing but blanks and control characters behind it.
bool TidNamesDoor(std::string_view tid, const std::string& door);

// Whether a message is one of the game's for this board: addressed to its
// door and, in its identification line, to its own address, with a TID
// line (if any) that names the door.
bool IsGameMessageFor(const NetMessage& msg, const IbbsConfig& cfg);

// The name run mode READ shows for attribute bit 0 to 15.
std::string_view AttributeName(int bit);

// Reads a message file (a host path or DOS name). One that cannot be opened
// reads as FromName "DELETED" with everything else empty.
void ReadNetMessage(const Context& ctx, std::string_view path, NetMessage& msg);

// Reads the message file of exactly this host path, as a directory listing
// named it (another entry of the name in other letter case is another
// message); one that is no regular file or cannot be read reads as
// "DELETED".
void ReadListedMessage(const std::string& host_path, NetMessage& msg);

// Writes the message file: built beside it and renamed into place, so the
// mailer never sees half a message.
void WriteNetMessage(const Context& ctx, std::string_view path, const NetMessage& msg);

// 1 + the highest number among the *.msg entries of dir (a prefix: "dir/"),
// never below 2: FidoNet tossers keep 1.msg as their high-water mark and
// never send it.
int32_t NextMessageNumber(const Context& ctx, std::string_view dir);

// "07 Mar 97  14:05:09" for the clock's local time now.
std::string MessageDateTime(Clock& clock);

// A netmail or incoming-files setting as a prefix for names: a value that
// names an existing directory but has no separator at its end gets one.
std::string PathPrefix(const Context& ctx, std::string_view value);

// Whether a netmail or incoming-files setting says there is no mailer.
bool IsNoPath(std::string_view value);

// Run mode READ: every message of the netmail directory, one screen each.
void ListNetmail(Context& ctx, const IbbsConfig& cfg);

}  // namespace zep
