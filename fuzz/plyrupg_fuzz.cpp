// plyrupg on any legacy player file (3198-byte records): afterwards
// users.dat holds one 3374-byte record for every old record whose Active
// (offset 1061) is 1, in their order: the 3198 old bytes unchanged, then the
// added fields started (the strings at 3198, 3249 and 3300 empty, the bytes
// at 3351 to 3353 255, the byte at 3373 1, every other added byte 0 but the
// characters behind the empty strings); a record cut short at the end is
// dropped. users.old holds the old file byte for byte; lounge.dat and the
// work file user.dat are gone; every other file is as it was. A file of
// whole current records that is no whole number of legacy ones is refused
// and nothing changes. Without a player file nothing changes and nothing is
// shown; with case twins of it the run ends with a one-line error and
// nothing changes. Input: see users_fuzz.h (records of 3198 bytes).
#include "host/fake_processes.h"
#include "tools/player_tools.h"
#include "users_fuzz.h"

using namespace zep;
using namespace zep::fuzz;

namespace {

void ExpectAddedFields(const std::string& rec) {
  for (size_t off = kLegacyRecord; off < kUsersRecord; ++off) {
    // The characters of the three new string[50] fields are free.
    if ((off > 3198 && off <= 3248) || (off > 3249 && off <= 3299) || (off > 3300 && off <= 3350)) continue;
    const uint8_t want = (off >= 3351 && off <= 3353) ? 255 : off == 3373 ? 1 : 0;
    const uint8_t got = static_cast<uint8_t>(rec[off]);
    if (got != want) Fail(("added byte " + std::to_string(off)).c_str(), std::to_string(got), std::to_string(want));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const UsersInput in = PutUsersInput(dir, data, size, kLegacyRecord);
  const Files before = Snapshot(dir);
  TestConsole con;
  FakeProcesses processes;
  const std::string report = RunPlayerTool(dir, con, processes, Plyrupg);
  const Files after = Snapshot(dir);
  if (CheckNoPlayerFile(in, report, before, after, con)) return 0;
  const size_t size_now = in.users.size();
  if (size_now != 0 && size_now % kUsersRecord == 0 && size_now % kLegacyRecord != 0) {
    ExpectFiles(after, before, "a file upgraded already: nothing changes");
    return 0;
  }

  // A player file in another case is replaced by the name as the tool writes it.
  const std::string users_name = "data/users.dat";
  auto it = after.find(users_name);
  if (it == after.end()) Fail("the player file after the upgrade", "missing", users_name);
  const std::string& now = it->second;
  uint64_t upgraded = 0;
  const size_t n = in.users.size() / kLegacyRecord;
  for (size_t k = 0; k < n; ++k) {
    const std::string old = in.users.substr(k * kLegacyRecord, kLegacyRecord);
    if (old[kActiveAt] != 1) continue;
    if (now.size() < (upgraded + 1) * kUsersRecord) Fail("upgraded records", std::to_string(now.size()), "more");
    const std::string rec = now.substr(upgraded * kUsersRecord, kUsersRecord);
    ExpectEq(rec.substr(0, kLegacyRecord), old, "the legacy bytes of an upgraded record");
    ExpectAddedFields(rec);
    ++upgraded;
  }
  ExpectEq(static_cast<long long>(now.size()), static_cast<long long>(upgraded * kUsersRecord), "the new file's size");
  Files want = before;
  want.erase("data/USERS.DAT");
  want[users_name] = now;
  want["data/users.old"] = in.users;
  want.erase("data/lounge.dat");
  want.erase("user.dat");
  if (!after.count("data/users.$$$")) want.erase("data/users.$$$");
  ExpectFiles(after, want, "the files after the upgrade");

  ExpectEq(From38(con, 9), "Old Users.Dat Filesize [" + Thousands(in.users.size()) + "]", "row 9");
  ExpectEq(From38(con, 10), "New Users.Dat Filesize [" + Thousands(now.size()) + "]", "row 10");
  ExpectEq(From38(con, 11), "[" + std::to_string(upgraded) + "] profile(s) upgraded.", "row 11");
  return 0;
}
