// zepcfg's two passes over any player file. The score reset: afterwards
// users.dat holds every whole record of the old file in its order with the
// int32 fields at 1321, 1795, 2249, 2591, 2595, 2599, 2603, 2607, 2611,
// 2615, 2687, 2745, 2780, 2793, 2801 and 2805, the int16 fields at 2253 and
// 2691, the bytes at 2620, 2622 to 2628, 2680 to 2684, 2784, 2809 and 2814
// and the lengths of the strings at 1653 and 2629 set to 0, every other byte
// (OnNow at 2619 and the byte at 2621 among them) as it was; vault.dat is
// gone and redepo.dat is empty; the screen counts the records whose Active
// (1061) is not 0. The on-now repair: every whole record in its order, where
// OnNow was not 0 OnNow and the int16 at 2815 set to 0, every other byte as
// it was; the screen counts those records. Both drop a record cut short at
// the end, leave no work file and change no other file. Without a player
// file, or with case twins of it, nothing changes. Input: see users_fuzz.h;
// bit 7 of byte 0 chooses the on-now repair.
#include "host/exit.h"
#include "player_passes.h"
#include "users_fuzz.h"

using namespace zep;
using namespace zep::fuzz;

namespace {

constexpr size_t kResetLongs[] = {1321, 1795, 2249, 2591, 2595, 2599, 2603, 2607,
                                  2611, 2615, 2687, 2745, 2780, 2793, 2801, 2805};
constexpr size_t kResetWords[] = {2253, 2691};
constexpr size_t kResetBytes[] = {2620, 2622, 2623, 2624, 2625, 2626, 2627, 2628, 2680,
                                  2681, 2682, 2683, 2684, 2784, 2809, 2814, 1653, 2629};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MemDir dir;
  const UsersInput in = PutUsersInput(dir, data, size, kUsersRecord);
  const bool on_now = (in.flags & 128) != 0;
  const Files before = Snapshot(dir);
  TestConsole con;
  VirtualClock clock;
  Context ctx{.con = con, .clock = clock, .cwd = dir.cwd()};
  cfg::CfgSession s{.ctx = ctx, .data_dir = "data"};
  con.Type("\r\r\r\r");
  std::string report;
  try {
    if (on_now) {
      cfg::FixOnNow(s);
    } else {
      cfg::ResetScores(s);
    }
  } catch (const ProgramExit& e) {
    report = e.report.empty() ? "(no report)" : e.report;
  } catch (const KeyScriptEmpty&) {
    Fail("the pass waited for more keys", "", "");
  }
  const Files after = Snapshot(dir);
  if (CheckNoPlayerFile(in, report, before, after, con, on_now ? "Data file Corrupt" : "Error! could not access file:")) return 0;

  std::string want_users;
  uint64_t counted = 0;
  const size_t n = in.users.size() / kUsersRecord;
  for (size_t k = 0; k < n; ++k) {
    std::string rec = in.users.substr(k * kUsersRecord, kUsersRecord);
    if (on_now) {
      if (rec[kOnNowAt] != 0) {
        ++counted;
        rec[kOnNowAt] = 0;
        rec[2815] = rec[2816] = 0;
      }
    } else {
      if (rec[kActiveAt] != 0) ++counted;
      for (size_t off : kResetLongs) SetI32At(rec, off, 0);
      for (size_t off : kResetWords) rec[off] = rec[off + 1] = 0;
      for (size_t off : kResetBytes) rec[off] = 0;
    }
    want_users += rec;
  }
  Files want = before;
  // A player file in another case is replaced by the name as the pass writes it.
  want.erase("data/USERS.DAT");
  want["data/users.dat"] = want_users;
  want.erase("data/users.$$$");
  if (!on_now) {
    want.erase("data/vault.dat");
    want["redepo.dat"] = "";
  }
  ExpectFiles(after, want, on_now ? "the files after the on-now repair" : "the files after the score reset");
  ExpectContains(con.AllText(),
                 "[" + std::to_string(counted) + (on_now ? "] account(s) Fixed." : "] Users Done, reset complete."),
                 "the count");
  return 0;
}
