// onnowfix on any player file (no pack tool in the game directory):
// afterwards users.dat holds every whole record of the old file in its
// order; a record whose OnNow (offset 2619) was not 0 has OnNow, the int16
// at 2815, the bytes at 3358, 3359 and 1325, the int32 at 3110 and the
// real48 at 2852 set to 0, the int16 at 3118 to -11 and the int32 at 2831
// one more (wrapping), every other byte as it was; other records are
// unchanged; a record cut short at the end is dropped. newp.<n> and
// newf.<n> of every repaired player's number are gone, every other file is
// as it was, and no work file stays. The screen counts the repaired
// records. Without a player file nothing changes; with case twins of it the
// run ends with a one-line error and nothing changes. Input: see
// users_fuzz.h.
#include <set>

#include "host/fake_processes.h"
#include "tools/player_tools.h"
#include "users_fuzz.h"

using namespace zep;
using namespace zep::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const UsersInput in = PutUsersInput(dir, data, size, kUsersRecord);
  const Files before = Snapshot(dir);
  TestConsole con;
  FakeProcesses processes;
  const std::string report = RunPlayerTool(dir, con, processes, Onnowfix);
  Expect(processes.started.empty(), "no pack tool here: nothing started");
  const Files after = Snapshot(dir);
  if (CheckNoPlayerFile(in, report, before, after, con, "Data file Corrupt or misssing")) return 0;

  // A player file in another case is replaced by the name as the tool writes it.
  const std::string users_name = "data/users.dat";
  std::string repaired;
  std::set<std::string> numbers;
  uint64_t fixed = 0;
  const size_t n = in.users.size() / kUsersRecord;
  for (size_t k = 0; k < n; ++k) {
    std::string rec = in.users.substr(k * kUsersRecord, kUsersRecord);
    if (rec[kOnNowAt] != 0) {
      ++fixed;
      numbers.insert(std::to_string(static_cast<int16_t>(static_cast<uint8_t>(rec[kPlayerNoAt]) |
                                                         (static_cast<uint8_t>(rec[kPlayerNoAt + 1]) << 8))));
      rec[kOnNowAt] = 0;
      rec[2815] = rec[2816] = 0;
      rec[3118] = static_cast<char>(0xF5);  // -11
      rec[3119] = static_cast<char>(0xFF);
      rec[3358] = rec[3359] = 0;
      SetI32At(rec, 3110, 0);
      rec[1325] = 0;
      for (size_t i = 2852; i < 2858; ++i) rec[i] = 0;
      SetI32At(rec, 2831, U32At(rec, 2831) + 1);
    }
    repaired += rec;
  }
  Files want = before;
  want.erase("data/USERS.DAT");
  want[users_name] = repaired;
  for (const std::string& number : numbers) {
    want.erase("data/newp." + number);
    want.erase("data/newf." + number);
  }
  want.erase("data/users.$$$");
  ExpectFiles(after, want, "the files after the repair");
  ExpectContains(con.AllText(), "[" + std::to_string(fixed) + "] account(s) fixed, users database updated.",
                 "the count of repaired records");
  return 0;
}
