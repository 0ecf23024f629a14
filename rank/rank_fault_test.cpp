// Every crash point and every failed call of lgrank's file replacements
// leaves each rank file and the bulletin as the complete old or the complete
// new file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include "files/dir_listing.h"
#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "files/test_dir.h"
#include "lgrank.h"
#include "records/fields.h"
#include "records/gangster_record.h"
#include "records/site_record.h"

namespace zep {
namespace {

const char* const kOutputs[] = {"data/ibfem.dat",    "data/ibmal.dat",    "data/ibmonf.dat",
                                "data/ibmonm.dat",   "data/ibpowerf.dat", "data/ibpowerm.dat",
                                "data/ibboss.dat",   "data/ibrace.dat",   "data/topbbs.dat",
                                "ansi/ibtops.ans"};

std::string Gangster(const char* name, const char* sex, int32_t kills, double gold, int32_t power, bool boss,
                     int32_t races) {
  GangsterRecord r;
  SetU8(r.data(), GangsterRecord::kInUse, 1);
  SetString(r.data(), GangsterRecord::kName, 60, name);
  SetString(r.data(), GangsterRecord::kSex, 6, sex);
  SetI32(r.data(), GangsterRecord::kKills1, kills);
  SetI32(r.data(), GangsterRecord::kKills2, 1);
  SetReal48(r.data(), GangsterRecord::kGold, gold);
  SetI32(r.data(), GangsterRecord::kPower, power);
  SetU8(r.data(), GangsterRecord::kIsBoss, boss ? 1 : 0);
  SetI32(r.data(), GangsterRecord::kRaceWins, races);
  return std::string(reinterpret_cast<const char*>(r.data()), GangsterRecord::kSize);
}

class RankFaultTable : public TestDir {
 protected:
  void Reset() {
    std::filesystem::remove_all(P("data"));
    std::filesystem::remove_all(P("ansi"));
    Mkdir("data");
    Mkdir("ansi");
    SiteRecord site;
    site.SetBbsName("Night Owl");
    Write("site.dat", std::string(reinterpret_cast<const char*>(site.data()), SiteRecord::kSize));
    Write("data/ghetto0.dat", Gangster("Rosa", "FEMALE", 30, 5000, 900, true, 4) +
                                  Gangster("Sal", "MALE", 40, 7000, 1200, true, 2));
    for (const char* f : kOutputs) Write(f, std::string("the old ") + f + "\r\n");
    ForgetDirectoryListings();  // a new process would know nothing either
  }

  std::map<std::string, std::string> Outputs() const {
    std::map<std::string, std::string> out;
    for (const char* f : kOutputs) out[f] = Exists(f) ? Read(f) : "(missing)";
    return out;
  }

  // Each file is its old or its new self; the bulletin may also be the one
  // made from the rank files as the run left them (a board or rank file that
  // failed keeps its old ranking, and the bulletin shows it).
  // Where a look-up failed, a rank file counts as missing for the bulletin,
  // which is then still a whole bulletin, of fewer rankings.
  void ExpectOldOrNew(const std::map<std::string, std::string>& fresh, const std::string& where,
                      bool lookup_failed = false) {
    const std::string bulletin = "ansi/ibtops.ans";
    const std::string left = Exists(bulletin) ? Read(bulletin) : "(missing)";
    std::string rebuilt = "(none)";
    if (left != "the old " + bulletin + "\r\n" && left != fresh.at(bulletin)) {
      ForgetDirectoryListings();
      TestConsole quiet;
      Context again{.con = quiet, .clock = clock, .cwd = ctx.cwd, .program_dir = {}, .args = {}, .env = {}};
      RunTool(again, [](Context& c) {
        WriteBulletin(c);
        return 0;
      });
      rebuilt = Read(bulletin);
    }
    for (const char* f : kOutputs) {
      const std::string now = f == bulletin ? left : (Exists(f) ? Read(f) : "(missing)");
      const std::string& full = fresh.at(f);
      // Whole: the head, then only lines of the full bulletin, ended.
      bool whole = now.size() >= 16 && now.compare(0, 8, full, 0, 8) == 0 && now.ends_with("\r\n");
      for (size_t at = 0; whole && at < now.size();) {
        size_t end = now.find("\r\n", at) + 2;
        whole = full.find(now.substr(at, end - at)) != std::string::npos;
        at = end;
      }
      EXPECT_TRUE(now == std::string("the old ") + f + "\r\n" || now == full ||
                  (f == bulletin && (now == rebuilt || (lookup_failed && whole))))
          << where << ": " << f << " holds \"" << now << "\"";
    }
  }
};

TEST_F(RankFaultTable, ACrashAtAnyCallLeavesEachRankFileOldOrNew) {
  int code = -1;
  std::map<std::string, std::string> fresh;
  CrashAtEveryCall({
      .prepare = [&] { Reset(); },
      .run = [&] { code = RunTool(ctx, Lgrank); },
      .whole =
          [&](FaultFileSystem&) {
            ASSERT_EQ(code, 0);
            fresh = Outputs();
            for (const char* f : kOutputs) ASSERT_NE(fresh.at(f), std::string("the old ") + f + "\r\n") << f;
          },
      .check = [&](int n, FaultFileSystem&) { ExpectOldOrNew(fresh, "killed at call " + std::to_string(n)); },
      .past_the_end = true,
  });
}

TEST_F(RankFaultTable, AFailedCallOfAnyKindLeavesEachRankFileOldOrNew) {
  using Call = FileSystem::Call;
  const Call kinds[] = {Call::kOpen, Call::kRead,   Call::kWrite,  Call::kSync,  Call::kClose,
                        Call::kStat, Call::kRename, Call::kUnlink, Call::kChmod, Call::kList};
  Reset();
  std::map<Call, int> counts;
  {
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    ASSERT_EQ(RunTool(ctx, Lgrank), 0);
    for (Call k : kinds) counts[k] = fs.Count(k);
  }
  const auto fresh = Outputs();
  for (Call k : kinds) {
    // At most about 25 calls of a kind, spread over the run.
    const int step = std::max(1, counts[k] / 25);
    for (int n = 1; n <= counts[k]; n += step) {
      Reset();
      FaultFileSystem fs;
      ScopedFileSystem use(fs);
      fs.FailNth(k, n, EIO);
      size_t reports = con.Reports().size();
      int code = RunTool(ctx, Lgrank);
      const std::string where = "call " + std::to_string(n) + " of kind " + std::to_string(static_cast<int>(k));
      EXPECT_TRUE(code == 0 || code == EIO) << where << ": exit " << code;
      EXPECT_LE(con.Reports().size(), reports + 1) << where;
      ExpectOldOrNew(fresh, where, k == Call::kStat);
    }
  }
}

}  // namespace
}  // namespace zep
