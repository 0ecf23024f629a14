// The nine ranking builders.
#include <optional>
#include <vector>

#include "console/color.h"
#include "console/text.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/record_file.h"
#include "host/context.h"
#include "lgrank.h"
#include "records/gangster_record.h"
#include "records/site_record.h"

namespace zep {
namespace {

constexpr const char* kTitle = "VavAd INTERBBS Rankings Utility";

// Reads a gangster file front to back a block of records at a time, so the
// memory used stays the same whatever the file's size.
class GangsterStream {
 public:
  explicit GangsterStream(DosFile file)
      : file_(std::move(file)), count_(file_.Size() / GangsterRecord::kSize) {}

  const GangsterRecord* Next() {
    if (pos_ == filled_) {
      if (next_ == count_) return nullptr;
      uint64_t n = std::min<uint64_t>(count_ - next_, kBlock);
      size_t want = static_cast<size_t>(n) * GangsterRecord::kSize;
      size_t got = file_.ReadAt(next_ * GangsterRecord::kSize, block_.data(), want);
      filled_ = got / GangsterRecord::kSize;
      if (filled_ == 0) {  // the file has become shorter: its end
        next_ = count_;
        return nullptr;
      }
      next_ += filled_;
      pos_ = 0;
    }
    return &block_[pos_++];
  }

 private:
  static constexpr size_t kBlock = 64;
  DosFile file_;
  uint64_t count_;
  uint64_t next_ = 0;
  std::vector<GangsterRecord> block_ = std::vector<GangsterRecord>(kBlock);
  size_t filled_ = 0, pos_ = 0;
};

// A rank file in the data directory, replaced through a work file and a
// rename, so it is never left half-written. A new text goes to disk at once
// when the timer tick has moved on since the last write, and in any case at
// the end of each board's gangster file: a run cut short leaves the best
// found up to a tick ago, without a rename for every competitor. When the
// builder ends, the last version is synced to the disk.
class RankFile {
 public:
  RankFile(const Context& ctx, std::string name)
      : ctx_(ctx), target_("data\\" + name + ".dat"), work_("data\\" + name + ".$$$") {}

  bool HasText() const { return text_.has_value(); }
  void Set(std::string text) {
    text_ = std::move(text);
    if (ctx_.clock.Ticks() != written_at_) Store();
  }
  // The text to disk if it changed since the last write.
  void Store() {
    if (!text_ || text_ == stored_) return;
    ReplaceFileContents(ctx_, target_, work_, *text_, Durability::kRenameOnly);
    stored_ = text_;
    written_at_ = ctx_.clock.Ticks();
    unsynced_ = true;
  }
  void Finish() {
    Store();
    if (unsynced_) DosFile::Open(ctx_, target_, DosFile::Mode::kRead).Sync();
    unsynced_ = false;
  }

 private:
  const Context& ctx_;
  std::string target_, work_;
  std::optional<std::string> text_, stored_;
  uint32_t written_at_ = kTicksPerDay;  // no tick: the first text is written at once
  bool unsynced_ = false;
};

// site.dat, opened by each builder; nullopt when it cannot be opened.
std::optional<RecordFile> OpenSites(const Context& ctx) {
  std::optional<DosFile> f = DosFile::TryOpen(ctx, "site.dat", DosFile::Mode::kRead);
  if (!f) return std::nullopt;
  return RecordFile(std::move(*f), SiteRecord::kSize);
}

std::string GhettoName(uint32_t board) { return "data\\ghetto" + std::to_string(board) + ".dat"; }

// Calls visit(board name, stream) for every board whose gangster file
// exists, after its screen line.
template <typename Visit>
void ForEachBoard(Context& ctx, std::string_view screen_line, RankFile& rank, Visit visit) {
  std::optional<RecordFile> sites = OpenSites(ctx);
  if (!sites) return;
  const uint32_t boards = sites->Count();
  SiteRecord site;
  for (uint32_t n = 0; n < boards; ++n) {
    if (!sites->Read(n, site.span())) break;
    const std::string ghetto = GhettoName(n);
    if (!FileExists(ctx, ghetto)) continue;
    const std::string bbs = site.BbsName();
    WriteColorLn(ctx.con, std::string(screen_line) + bbs + "`2] ");
    GangsterStream stream(DosFile::Open(ctx, ghetto, DosFile::Mode::kRead));
    visit(bbs, stream);
    rank.Store();
  }
}

enum class Sex { kAny, kFemale, kMale };
enum class Measure { kTotalKills, kGold, kPower, kRaceWins };

struct PlayerRanking {
  const char* file;          // rank file name without ".dat"
  Sex sex;
  bool bosses_only;          // ibboss.dat: male non-bosses are met but do not compete
  Measure measure;
  const char* default_board;  // board text while the best value is 0
  const char* screen_line;
  bool blank_line_first;     // the killer rankings start one row lower
};

double ValueOf(const GangsterRecord& g, Measure m) {
  switch (m) {
    case Measure::kTotalKills: return g.TotalKills();
    case Measure::kGold: return g.Gold();
    case Measure::kPower: return g.Power();
    case Measure::kRaceWins: return g.RaceWins();
  }
  return 0;
}

bool SexMatches(const GangsterRecord& g, Sex sex) {
  switch (sex) {
    case Sex::kAny: return true;
    case Sex::kFemale: return g.Sex() == "FEMALE";
    case Sex::kMale: return g.Sex() == "MALE";
  }
  return false;
}

void RankHeader(Console& con, bool blank_line_first) {
  con.ClrScr();
  if (blank_line_first) {
    con.WriteLn();
    TitleBar(con, kTitle);
    con.WriteLn();
    con.WriteLn();
  } else {
    TitleBar(con, kTitle);
    con.WriteLn();
    con.WriteLn();
    con.WriteLn();
  }
}

void RankPlayers(Context& ctx, const PlayerRanking& r) {
  RankHeader(ctx.con, r.blank_line_first);
  RankFile rank(ctx, r.file);
  double best = 0;
  std::string winner, winner_board;
  ForEachBoard(ctx, r.screen_line, rank, [&](const std::string& bbs, GangsterStream& stream) {
    while (const GangsterRecord* g = stream.Next()) {
      if (!g->IsCandidate() || !SexMatches(*g, r.sex)) continue;
      bool changed = !rank.HasText();
      if (!r.bosses_only || g->IsBoss()) {
        double v = ValueOf(*g, r.measure);
        if (v > best) {
          best = v;
          winner = g->Name();
          winner_board = bbs;
          changed = true;
        }
      }
      if (!changed) continue;  // the same text as after the last competitor
      const bool none = best == 0;
      std::string value = r.measure == Measure::kRaceWins
                              ? FormatThousands(static_cast<int32_t>(best))
                              : FormatThousandsReal(best);
      rank.Set((none ? std::string("morvandel") : winner) + "\r\n" + value + "\r\n" +
               (none ? std::string(r.default_board) : winner_board) + "\r\n");
    }
  });
  rank.Finish();
}

}  // namespace

void TitleBar(Console& con, std::string_view title) {
  con.SetAttr(static_cast<uint8_t>((con.Attr() & 0x70) | 1));  // blue on the current background
  con.Write("\xB0\xB1\xB2\xDB");
  con.SetAttr(0x1F);  // white on blue
  con.Write(title);
  con.SetAttr(0x01);  // blue on black
  con.Write("\xDB\xB2\xB1\xB0");
}

void RankTopFemaleKiller(Context& ctx) {
  RankPlayers(ctx, {"ibfem", Sex::kFemale, false, Measure::kTotalKills, "NoNe",
                    "`2working with `0females `2on [`%", true});
}

void RankTopMaleKiller(Context& ctx) {
  RankPlayers(ctx, {"ibmal", Sex::kMale, false, Measure::kTotalKills, "NoNe",
                    "`2working with `0males `2on [`%", true});
}

void RankRichestWoman(Context& ctx) {
  RankPlayers(ctx, {"ibmonf", Sex::kFemale, false, Measure::kGold, "Vexhollow",
                    "`2checking the ladies gold `2on [`%", false});
}

void RankRichestMan(Context& ctx) {
  RankPlayers(ctx, {"ibmonm", Sex::kMale, false, Measure::kGold, "NoNe",
                    "`2checking the guys gold `2on [`%", false});
}

void RankPowerWoman(Context& ctx) {
  RankPlayers(ctx, {"ibpowerf", Sex::kFemale, false, Measure::kPower, "Vexhollow",
                    "`2checking the ladies power `2on [`%", false});
}

void RankPowerMan(Context& ctx) {
  RankPlayers(ctx, {"ibpowerm", Sex::kMale, false, Measure::kPower, "Vexhollow",
                    "`2checking the guys power `2on [`%", false});
}

void RankTopBoss(Context& ctx) {
  RankPlayers(ctx, {"ibboss", Sex::kMale, true, Measure::kTotalKills, "Vexhollow",
                    "`2checking the boss `2on [`%", false});
}

void RankTopRunner(Context& ctx) {
  RankPlayers(ctx, {"ibrace", Sex::kAny, false, Measure::kRaceWins, "Vexhollow",
                    "`2checking the runners `2on [`%", false});
}

void RankTopBoard(Context& ctx) {
  RankHeader(ctx.con, false);
  RankFile rank(ctx, "topbbs");
  double best = 0;
  std::string winner_board;
  ForEachBoard(ctx, "`2ranking the boards, checking kills `2on [`%", rank,
               [&](const std::string& bbs, GangsterStream& stream) {
                 double total = 0;
                 while (const GangsterRecord* g = stream.Next()) {
                   if (g->IsCandidate() && (g->Kills2() > 0 || g->Kills1() > 0)) {
                     total += g->TotalKills();
                   }
                   bool changed = !rank.HasText();
                   if (total > best) {
                     best = total;
                     winner_board = bbs;
                     changed = true;
                   }
                   if (changed) rank.Set(FormatThousandsReal(best) + "\r\n" +
                            (best == 0 ? std::string("Vexhollow") : winner_board) + "\r\n");
                 }
               });
  rank.Finish();
}

}  // namespace zep
