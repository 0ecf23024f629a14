// The nine ranking builders, in one pass over the league: every board's
// gangster file is read once and each record offered to all nine rankings.
// The first ranking's screen and rank file follow the pass as it goes; the
// others' screens and rank files come after it, in the builders' order, so
// the screens and files are the ones nine passes in a row would give, also
// when a board's file cannot be read or a rank file cannot be written.
#include <cerrno>
#include <optional>
#include <span>
#include <vector>

#include "console/color.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/record_file.h"
#include "host/context.h"
#include "league_facts.h"
#include "lgrank.h"
#include "rank_file.h"
#include "rankings.h"
#include "records/gangster_record.h"
#include "records/site_record.h"

namespace zep {
namespace {

constexpr const char* kTitle = "VavAd INTERBBS Rankings Utility";

// Reads a gangster file front to back a block of records at a time into a
// buffer that the boards share, so the memory used stays the same whatever
// the files' sizes and number.
class GangsterStream {
 public:
  static constexpr size_t kBlock = 64;
  using Block = std::vector<GangsterRecord>;  // kBlock records

  GangsterStream(DosFile file, Block& block)
      : file_(std::move(file)), count_(file_.Size() / GangsterRecord::kSize), block_(block) {}

  const GangsterRecord* Next() {
    if (pos_ == filled_) {
      if (next_ == count_) return nullptr;
      uint64_t n = std::min<uint64_t>(count_ - next_, block_.size());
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
  DosFile file_;
  uint64_t count_;
  uint64_t next_ = 0;
  Block& block_;
  size_t filled_ = 0, pos_ = 0;
};

// Whether a failed open met something other than a regular file (a FIFO,
// a device, a directory): a fault the sysop must see, never a file that is
// simply not there.
bool NotARegularFile(int error) { return error == EINVAL || error == EISDIR; }

// site.dat; nullopt when it cannot be opened. Anything but a regular file
// by that name ends the program with the one-line report of the open.
std::optional<RecordFile> OpenSites(const Context& ctx) {
  int error = 0;
  std::optional<DosFile> f = DosFile::TryOpen(ctx, "site.dat", DosFile::Mode::kRead, &error);
  if (!f && NotARegularFile(error)) f = DosFile::Open(ctx, "site.dat", DosFile::Mode::kRead);
  if (!f) return std::nullopt;
  return RecordFile(std::move(*f), SiteRecord::kSize);
}

// Whether the board's gangster file is there to be read; a name that finds
// something other than a regular file counts as there, so that the open
// reports it.
bool BoardFileThere(const Context& ctx, const std::string& ghetto) {
  if (FileExists(ctx, ghetto)) return true;
  int error = 0;
  return DosFile::TryOpen(ctx, ghetto, DosFile::Mode::kRead, &error).has_value() || NotARegularFile(error);
}

std::string GhettoName(uint32_t board) { return DataFileName("ghetto" + std::to_string(board) + ".dat"); }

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

void ScreenLine(Console& con, const RankingRules& r, const std::string& board) {
  WriteColorLn(con, std::string(r.screen_line) + board + "`2] ");
}

// The rankings over every board whose gangster file exists, in the order
// given; each replaces its rank file only when it met a competitor.
void RankLeague(Context& ctx, std::span<const RankingRules> rules, LeagueFacts* league = nullptr) {
  std::vector<RunningBest> bests(rules.begin(), rules.end());
  std::vector<RankFile> files;
  files.reserve(rules.size());

  // The pass, showing the first ranking's screen.
  RankHeader(ctx.con, rules[0].blank_line_first);
  std::optional<RecordFile> sites = OpenSites(ctx);
  if (!sites) {  // every builder ends after its title
    for (size_t k = 1; k < rules.size(); ++k) RankHeader(ctx.con, rules[k].blank_line_first);
    return;
  }
  RankFile& first = files.emplace_back(ctx, rules[0].file);
  std::vector<std::string> shown;  // the names of the boards read, in order
  const uint32_t boards = sites->Count();
  SiteRecord site;
  GangsterStream::Block block(GangsterStream::kBlock);
  for (uint32_t n = 0; n < boards; ++n) {
    if (!sites->Read(n, site.span())) break;
    const std::string ghetto = GhettoName(n);
    const bool there = BoardFileThere(ctx, ghetto);
    if (league) league->Site(n, site, there);
    if (!there) continue;
    const std::string& bbs = shown.emplace_back(site.BbsName());
    const size_t board = shown.size() - 1;
    ScreenLine(ctx.con, rules[0], bbs);
    GangsterStream stream(DosFile::Open(ctx, ghetto, DosFile::Mode::kRead), block);
    for (RunningBest& b : bests) b.StartBoard();
    while (const GangsterRecord* g = stream.Next()) {
      const GangsterFacts facts = FactsOf(*g);
      if (league) league->Record(facts);
      if (bests[0].Meets(facts) && bests[0].Offer(facts, bbs, board)) first.Set(bests[0].Text());
      for (size_t k = 1; k < bests.size(); ++k) {
        if (bests[k].Meets(facts)) bests[k].Offer(facts, bbs, board);
      }
    }
    first.Store();
  }

  // The later builders' screens; each rank file is written where its
  // builder would first have written it, with the text it ends with.
  for (size_t k = 1; k < rules.size(); ++k) {
    RankHeader(ctx.con, rules[k].blank_line_first);
    RankFile& rank = files.emplace_back(ctx, rules[k].file);
    for (size_t board = 0; board < shown.size(); ++board) {
      ScreenLine(ctx.con, rules[k], shown[board]);
      if (bests[k].FirstBoard() == board) {
        rank.Set(bests[k].Text());
        rank.Store();
      }
    }
  }
}

void RankOne(Context& ctx, size_t k) { RankLeague(ctx, std::span(kRankings).subspan(k, 1)); }

}  // namespace

void TitleBar(Console& con, std::string_view title) {
  con.SetAttr(static_cast<uint8_t>((con.Attr() & 0x70) | 1));  // blue on the current background
  con.Write("\xB0\xB1\xB2\xDB");
  con.SetAttr(0x1F);  // white on blue
  con.Write(title);
  con.SetAttr(0x01);  // blue on black
  con.Write("\xDB\xB2\xB1\xB0");
}

void RankAll(Context& ctx, LeagueFacts* league) { RankLeague(ctx, kRankings, league); }

void RankTopFemaleKiller(Context& ctx) { RankOne(ctx, 0); }
void RankTopMaleKiller(Context& ctx) { RankOne(ctx, 1); }
void RankRichestWoman(Context& ctx) { RankOne(ctx, 2); }
void RankRichestMan(Context& ctx) { RankOne(ctx, 3); }
void RankPowerWoman(Context& ctx) { RankOne(ctx, 4); }
void RankPowerMan(Context& ctx) { RankOne(ctx, 5); }
void RankTopBoss(Context& ctx) { RankOne(ctx, 6); }
void RankTopRunner(Context& ctx) { RankOne(ctx, 7); }
void RankTopBoard(Context& ctx) { RankOne(ctx, 8); }

}  // namespace zep
