// What the targets of the passes over the player file share (the three
// player-file tools and zepcfg's score reset and on-now repair): a compact
// input that becomes a game directory in memory holding data/users.dat and
// the files beside it, a snapshot of every file, and the record offsets the
// models use, written out as numbers.
//
// Input: byte 0 holds the flags (kNoUsers...); bytes 1 and 2 the length of a
// record cut short at the end of users.dat (little-endian, taken modulo the
// record size); then eight bytes per record, at most kMaxRecords: Active,
// OnNow, PlayerNo (two bytes), which per-player files exist (bit 0 newp.<n>,
// bit 1 newf.<n>) and three bytes of a pattern that fills the rest of the
// record. A record whose pattern byte is 0xFF is all 0xFF bytes but its
// named fields, so that the counters the passes add to wrap.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "host/exit.h"
#include "host/process.h"

namespace zep::fuzz {

// Offsets of the player record.
inline constexpr size_t kUsersRecord = 3374;
inline constexpr size_t kLegacyRecord = 3198;
inline constexpr size_t kActiveAt = 1061;
inline constexpr size_t kPlayerNoAt = 2013;
inline constexpr size_t kOnNowAt = 2619;

// The flags of byte 0.
inline constexpr uint8_t kNoUsers = 1;       // no users.dat
inline constexpr uint8_t kOldBackup = 2;     // a users.old from an earlier run
inline constexpr uint8_t kLounge = 4;        // the game's lounge.dat
inline constexpr uint8_t kStaleWork = 8;     // user.dat and data/users.$$$ left by a run cut short
inline constexpr uint8_t kUpperCase = 16;    // the player file is named USERS.DAT
inline constexpr uint8_t kCaseTwins = 32;    // both users.dat and USERS.DAT (needs a player file)
inline constexpr uint8_t kVault = 64;        // data/vault.dat and a redepo.dat with bytes in it

// Few records: the tools delete the per-player files of a handful of
// players on the calling thread (a worker thread per 32 files), and the
// in-memory file system has no locks.
inline constexpr size_t kMaxRecords = 8;

struct UsersInput {
  uint8_t flags = 0;
  std::string users;  // the player file's bytes (when there is one)
};

// The game directory the input describes, put into dir (everything else
// removed): data/ with the player file, the per-player files and the
// files the flags name.
inline UsersInput PutUsersInput(MemDir& dir, const uint8_t* data, size_t size, size_t record) {
  UsersInput in;
  MemFileSystem& fs = dir.fs();
  fs.Clear();
  if (fs.Mkdir(dir.Path("data"), 0755) != 0) std::abort();
  in.flags = size > 0 ? data[0] : 0;
  const size_t tail = size >= 3 ? (data[1] | (data[2] << 8)) % record : 0;
  size_t pos = 3;
  for (size_t k = 0; k < kMaxRecords && pos + 8 <= size; ++k, pos += 8) {
    const uint8_t* r = data + pos;
    // The pattern repeats every 256 bytes, each period one step (r[7])
    // further: built a period at a time, as a fill byte by byte would cost
    // more than the pass itself.
    std::string rec(record, '\xff');
    if (r[5] != 0xFF) {
      char period[256];
      for (size_t i = 0; i < 256; ++i) period[i] = static_cast<char>(i * (r[5] | 1) + r[6]);
      for (size_t at = 0, step = 0; at < record; at += 256, ++step) {
        std::memcpy(rec.data() + at, period, std::min<size_t>(256, record - at));
        rec[at] = static_cast<char>(rec[at] + step * r[7]);
      }
    }
    rec[kActiveAt] = static_cast<char>(r[0]);
    if (record > kOnNowAt) rec[kOnNowAt] = static_cast<char>(r[1]);
    rec[kPlayerNoAt] = static_cast<char>(r[2]);
    rec[kPlayerNoAt + 1] = static_cast<char>(r[3]);
    in.users += rec;
    const std::string number = std::to_string(static_cast<int16_t>(r[2] | (r[3] << 8)));
    if (r[4] & 1) fs.Put("data/newp." + number, "p" + number);
    if (r[4] & 2) fs.Put("data/newf." + number, "f" + number);
  }
  in.users.append(tail, '\x5a');
  const uint8_t f = in.flags;
  if ((f & kNoUsers) == 0) fs.Put((f & kUpperCase) ? "data/USERS.DAT" : "data/users.dat", in.users);
  if ((f & (kNoUsers | kCaseTwins)) == kCaseTwins) fs.Put((f & kUpperCase) ? "data/users.dat" : "data/USERS.DAT", "twin");
  if (f & kOldBackup) fs.Put("data/users.old", "an older backup");
  if (f & kLounge) fs.Put("data/lounge.dat", "lounge");
  if (f & kStaleWork) {
    fs.Put("user.dat", "stale work file");
    fs.Put("data/users.$$$", "stale work file");
  }
  if (f & kVault) {
    fs.Put("data/vault.dat", "vault");
    fs.Put("redepo.dat", "depot");
  }
  fs.Put("data/ghetto.dat", "another game file");
  return in;
}

// Every file under the game directory and its bytes.
using Files = std::map<std::string, std::string>;
inline Files Snapshot(MemDir& dir) {
  Files files;
  for (const std::string& n : dir.fs().Names()) {
    if (auto bytes = dir.fs().Get(n)) files[n] = *bytes;
  }
  return files;
}

inline void ExpectFiles(const Files& got, const Files& want, const char* what) {
  for (const auto& [name, bytes] : want) {
    auto it = got.find(name);
    if (it == got.end()) Fail(what, name + " is missing", name);
    if (it->second != bytes && it->second.size() < 200 && bytes.size() < 200) {
      Fail(what, name + ": " + it->second, bytes);
    }
    if (it->second != bytes) {
      const size_t n = std::min(it->second.size(), bytes.size());
      size_t at = 0;
      while (at < n && it->second[at] == bytes[at]) ++at;
      Fail(what, name + ": " + std::to_string(it->second.size()) + " bytes, first difference at " + std::to_string(at),
           std::to_string(bytes.size()) + " bytes");
    }
  }
  for (const auto& [name, bytes] : got) {
    if (!want.count(name)) Fail(what, "a file that should not be there", name);
  }
}

inline void SetI32At(std::string& r, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) r[off + i] = static_cast<char>(v >> (8 * i));
}
inline uint32_t U32At(const std::string& r, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(r[off + i])) << (8 * i);
  return v;
}

// The number with a comma in front of every third digit from the right.
inline std::string Thousands(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// The screen row from column 38 on.
inline std::string From38(const TestConsole& con, int row) {
  std::string t = con.RowText(row);
  return t.size() > 37 ? t.substr(37) : std::string();
}

inline void ExpectContains(std::string_view text, std::string_view part, const char* what) {
  if (text.find(part) == std::string_view::npos) Fail(what, text, part);
}

// Runs a player-file tool in the game directory with the console and the
// process runner given: empty, or the one-line report the run ended with.
inline std::string RunPlayerTool(MemDir& dir, TestConsole& con, ProcessRunner& processes, int (*tool)(Context&)) {
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = dir.cwd(), .processes = processes};
  try {
    ExpectEq(tool(ctx), 0, "exit code");
  } catch (const ProgramExit& e) {
    return e.report.empty() ? "(no report)" : e.report;
  }
  return {};
}

// The checks of a run without a player file, or with case twins of it
// (report: the one-line report the run ended with, empty for a normal
// end); true when the run was one of those. Without a player file nothing
// changes and the screen shows nothing, or the message given; with case
// twins the run ends with an error and nothing changes. (The pack and the
// upgrade end with exit code 0 and one line on standard error then.) Any other run that
// ended with a report fails.
inline bool CheckNoPlayerFile(const UsersInput& in, const std::string& report, const Files& before, const Files& after,
                              const TestConsole& con, std::string_view message = {}) {
  if (in.flags & kNoUsers) {
    // No error: a normal end, or the pack's and the upgrade's one line
    // (exit code 0) that there are no players yet.
    const bool quiet_end = report.empty() || (report.ends_with(": no data/users.dat yet (no players): nothing to do.") &&
                                              report.find('\n') == std::string::npos);
    Expect(quiet_end, "no player file: no error");
    ExpectFiles(after, before, "no player file: nothing changes");
    if (message.empty()) {
      ExpectEq(con.AllText(), "", "no player file: nothing shown");
    } else {
      ExpectContains(con.AllText(), message, "no player file: the message");
    }
    return true;
  }
  if (in.flags & kCaseTwins) {
    Expect(!report.empty(), "case twins: the run ends with an error");
    ExpectFiles(after, before, "case twins: nothing changes");
    return true;
  }
  if (!report.empty()) Fail("the run ended with an error", report, "");
  return false;
}

}  // namespace zep::fuzz
