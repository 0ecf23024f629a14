// dremmick on any player file: afterwards users.dat holds exactly the
// records of the old file whose Active (offset 1061) is 1, in their order
// and unchanged, and nothing of a record cut short at the end; users.old
// holds the old file byte for byte; lounge.dat and the work file user.dat
// are gone; every other file is as it was. The screen counts the kept
// records and the bum accounts (Active 0) and shows both sizes. Without a
// player file nothing changes and nothing is shown; with case twins of it
// the run ends with a one-line error and nothing changes. Input: see
// users_fuzz.h.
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
  const std::string report = RunPlayerTool(dir, con, processes, Dremmick);
  const Files after = Snapshot(dir);
  if (CheckNoPlayerFile(in, report, before, after, con)) return 0;

  // A player file in another case is replaced by the name as the tool writes it.
  const std::string users_name = "data/users.dat";
  std::string packed;
  uint64_t kept = 0, bums = 0;
  const size_t n = in.users.size() / kUsersRecord;
  for (size_t k = 0; k < n; ++k) {
    const std::string rec = in.users.substr(k * kUsersRecord, kUsersRecord);
    if (rec[kActiveAt] == 1) {
      packed += rec;
      ++kept;
    } else if (rec[kActiveAt] == 0) {
      ++bums;
    }
  }
  Files want = before;
  want.erase("data/USERS.DAT");
  want[users_name] = packed;
  want["data/users.old"] = in.users;
  want.erase("data/lounge.dat");
  want.erase("user.dat");
  // A stale work file of the backup's may go or stay.
  if (!after.count("data/users.$$$")) want.erase("data/users.$$$");
  ExpectFiles(after, want, "the files after the pack");

  ExpectEq(From38(con, 9), "Old Users.Dat Filesize [" + Thousands(in.users.size()) + "]", "row 9");
  ExpectEq(From38(con, 10), "New Users.Dat Filesize [" + Thousands(packed.size()) + "]", "row 10");
  ExpectEq(From38(con, 11), "[" + std::to_string(kept) + "] profile(s) Buffed.", "row 11");
  ExpectEq(From38(con, 12),
           bums != 0 ? "[" + std::to_string(bums) + "] bum account(s) removed." : "[Zero] Accounts removed.", "row 12");
  if (n > 0) ExpectEq(From38(con, 3), "Bum Accounts [" + std::to_string(bums) + "]", "row 3");
  return 0;
}
