// One round of a league exchange with the installed programs, each a whole
// process driven by its command line only, side by side with cp moving the
// same files between the same boards in the same rounds: a hub and 99
// members, 1,000 gangsters a board. The programs' round is zepibbs OUT on
// every member, IN and HUB on the hub, IN on every member; the stand-in
// mailer of the league test (ibbs/stand_in_mailer.h) moves the messages and
// archives between them and the game on the hub puts every board's gangster
// file into its outgoing directory, neither of them timed. The cp round
// copies each member's gangster file into the hub's data directory, then
// every file of it into every member's. zepibbs gets the hidden first
// argument --bench-free-ticks, so its screen pauses cost nothing. The file
// system is synced between the parts of a round (not timed), so that no
// part pays for the writing of the one before. A second pair of jobs times
// IN on one member (board 1) against unzip of the same archives into a
// directory and mv of their files into data, from what the mailer brought
// that member in an untimed first round.
//
//   league_bench [--bin DIR] [--work DIR] [--rounds N] [--boards N] [--gangsters N] [--keep]
//
// --bin: where zepibbs is installed, with pkzip and pkunzip beside it or in
// ../lib/zep-tools (default: the directory of this program). --work: where the boards go (default $TMPDIR
// or /tmp; removed at the end unless --keep). A round of 100 boards moves
// about 26 GB each way and needs about that much free space; one round is
// the default.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.h"
#include "ibbs/stand_in_mailer.h"
#include "measure.h"
#include "records/site_record.h"
#include "rounds.h"

namespace fs = std::filesystem;
using zep::bench::Job;
using zep::bench::Median;
using zep::bench::RunSteps;
using zep::bench::Sample;
using zep::bench::Step;

namespace {

struct Options {
  std::string bin, work;
  int rounds = 1, boards = 100, gangsters = 1000;
  bool keep = false;
};

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

std::string GhettoName(int k) { return "ghetto" + std::to_string(k) + ".dat"; }

// The sum of the parts of a sample: their times added, the largest peak.
void Add(Sample* total, const Sample& part) {
  total->seconds += part.seconds;
  total->peak_kb = std::max(total->peak_kb, part.peak_kb);
  total->ok = total->ok && part.ok;
}

class League {
 public:
  League(const Options& o) : o_(o), root_(o.work + "/league") {
    std::fprintf(stderr, "league: generating %d boards x %d gangsters in %s\n", o.boards, o.gangsters,
                 root_.c_str());
    const std::string files = o.work + "/files";
    zep::bench::MakeLeague(files, o.boards, o.gangsters);
    // The site list with each board's address, as every board of the league has it.
    std::string sites = Slurp(files + "/site.dat");
    for (int k = 0; k < o.boards; ++k) {
      zep::SiteRecord s;
      std::copy_n(sites.data() + k * zep::SiteRecord::kSize, zep::SiteRecord::kSize, s.data());
      s.SetNodeNumber(" " + Address(k) + " ");
      std::copy_n(reinterpret_cast<const char*>(s.data()), zep::SiteRecord::kSize, sites.data() + k * zep::SiteRecord::kSize);
    }
    std::string routes = "; every member of the league\r\n";
    for (int k = 0; k < o.boards; ++k) {
      const fs::path dir = Dir(k);
      for (const char* d : {"net", "in", "data", "ansi", "infiles", "outfiles", "outzip", "inzip"}) {
        fs::create_directories(dir / d);
      }
      const std::string d = dir.string();
      Put(dir / "IBBS.CFG", Address(k) + "\r\n" + Address(0) + "\r\nZuzazod & Ivivu\r\n" + d + "/net\r\n" + d +
                                "/in\r\n" + d + "/infiles\r\n" + d + "/outfiles\r\n" + d + "/outzip\r\n" + d +
                                "/inzip\r\n");
      Put(dir / "site.dat", sites);
      fs::rename(fs::path(files) / "data" / GhettoName(k), Own(k));
      if (k > 0) routes += Address(k) + ";B" + std::to_string(k) + "\r\n";
      mailer_.push_back({Address(k), d});
    }
    Put(Dir(0) / "ROUTE.CFG", routes);
    fs::remove_all(files);
  }

  // Every board as the game leaves it before a round: its own gangster file
  // in its data directory and (on a member) in its outgoing directory, no
  // other board's, nothing in transit.
  void Reset() {
    for (int k = 0; k < o_.boards; ++k) {
      const fs::path dir = Dir(k);
      for (const char* d : {"net", "in", "infiles", "outfiles", "outzip", "inzip", "data"}) {
        for (const auto& e : fs::directory_iterator(dir / d)) fs::remove_all(e.path());
      }
      fs::copy_file(Own(k), dir / "data" / GhettoName(k));
      if (k > 0) fs::create_hard_link(Own(k), dir / "outfiles" / GhettoName(k));
    }
  }

  // The parts of the programs' round, each with its samples.
  static constexpr const char* kParts[] = {"OUT on every member", "IN on the hub", "HUB on the hub",
                                           "IN on every member"};
  std::vector<Sample> parts[4];

  Sample Programs() {
    Sample total;
    std::vector<Step> out, in;
    for (int k = 1; k < o_.boards; ++k) {
      out.push_back(Zepibbs(k, "OUT"));
      in.push_back(Zepibbs(k, "IN"));
    }
    auto part = [&](int i, const std::vector<Step>& steps) {
      parts[i].push_back(RunSteps(steps));
      Add(&total, parts[i].back());
    };
    part(0, out);
    zep::DeliverAll(mailer_);
    zep::bench::SyncFileSystem(root_);
    part(1, {Zepibbs(0, "IN")});
    // The game on the hub sends on every board's file it holds.
    for (int k = 0; k < o_.boards; ++k) {
      fs::create_hard_link(Dir(0) / "data" / GhettoName(k), Dir(0) / "outfiles" / GhettoName(k));
    }
    zep::bench::SyncFileSystem(root_);
    part(2, {Zepibbs(0, "HUB")});
    zep::DeliverAll(mailer_);
    KeepMemberInbound();
    zep::bench::SyncFileSystem(root_);
    part(3, in);
    return total;
  }

  // Board 1 as before its IN: its own gangster file in data, and what the
  // mailer brought it (kept by the first round) in its inbound directories.
  void ResetMember() {
    const fs::path dir = Dir(1);
    for (const char* d : {"net", "in", "infiles", "inzip", "data", "stage"}) {
      fs::remove_all(dir / d);
      fs::create_directories(dir / d);
    }
    fs::copy_file(Own(1), dir / "data" / GhettoName(1));
    fs::remove(dir / "taken.dat");  // what later rounds took is newer than what was kept
    for (const char* d : {"net", "in"}) fs::copy(Kept() / d, dir / d);
  }
  Step MemberIn() const { return Zepibbs(1, "IN"); }
  Step UnzipAndMove() const {
    return {{"sh", "-c", "for a in in/*; do unzip -q -o \"$a\" -d stage || exit 1; done; mv stage/* data/"},
            Dir(1).string()};
  }
  // Board 1 holds every board's gangster file.
  bool CheckMember() {
    for (int n = 0; n < o_.boards; ++n) {
      std::error_code ec;
      const fs::path got = Dir(1) / "data" / GhettoName(n);
      if (fs::file_size(got, ec) != fs::file_size(Own(n)) || ec) return Wrong(got, "missing or of another size");
    }
    return true;
  }

  Sample Copies() {
    Sample total;
    std::vector<Step> up, down;
    const std::string hub_data = (Dir(0) / "data").string();
    std::vector<std::string> all = {"cp"};
    for (int k = 0; k < o_.boards; ++k) all.push_back(hub_data + "/" + GhettoName(k));
    for (int k = 1; k < o_.boards; ++k) {
      up.push_back({{"cp", (Dir(k) / "outfiles" / GhettoName(k)).string(), hub_data + "/"}, Dir(k).string()});
      std::vector<std::string> argv = all;
      argv.push_back((Dir(k) / "data").string() + "/");
      down.push_back({argv, Dir(k).string()});
    }
    Add(&total, RunSteps(up));
    zep::bench::SyncFileSystem(root_);
    Add(&total, RunSteps(down));
    return total;
  }

  // Every board holds every board's gangster file as that board made it
  // (byte for byte on the hub and three members, by size elsewhere), and
  // no message or archive is left waiting.
  bool Check() {
    for (int k = 0; k < o_.boards; ++k) {
      const bool whole = k == 0 || k == 1 || k == o_.boards / 2 || k == o_.boards - 1;
      for (int n = 0; n < o_.boards; ++n) {
        const fs::path got = Dir(k) / "data" / GhettoName(n);
        std::error_code ec;
        if (fs::file_size(got, ec) != fs::file_size(Own(n)) || ec) return Wrong(got, "missing or of another size");
        if (whole && Slurp(got) != Slurp(Own(n))) return Wrong(got, "other bytes");
      }
      for (const char* d : {"net", "inzip"}) {
        if (!fs::is_empty(Dir(k) / d)) return Wrong(Dir(k) / d, "not empty");
      }
    }
    return true;
  }

  const std::string& Root() const { return root_; }

 private:
  static std::string Address(int k) { return "7:100/" + std::to_string(k); }
  fs::path Dir(int k) const { return fs::path(root_) / ("board " + std::to_string(k)); }
  // The board's gangster file as its game made it, kept beside the boards.
  fs::path Own(int k) const { return fs::path(root_) / GhettoName(k); }
  fs::path Kept() const { return fs::path(root_) / "member inbound"; }
  void KeepMemberInbound() {
    if (fs::exists(Kept())) return;
    for (const char* d : {"net", "in"}) {
      fs::create_directories(Kept() / d);
      fs::copy(Dir(1) / d, Kept() / d, fs::copy_options::recursive);
    }
  }
  Step Zepibbs(int k, const char* mode) const {
    return {{o_.bin + "/zepibbs", "--bench-free-ticks", mode}, Dir(k).string(), (Dir(k) / "screen.txt").string()};
  }
  static bool Wrong(const fs::path& p, const char* what) {
    std::fprintf(stderr, "\n%s: %s\n", p.c_str(), what);
    return false;
  }

  const Options& o_;
  std::string root_;
  std::vector<zep::MailerBoard> mailer_;
};

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--bin") o->bin = fs::absolute(value()).string();  // the boards run it from their own directories
    else if (a == "--work") o->work = value();
    else if (a == "--rounds") o->rounds = std::max(1, std::atoi(value().c_str()));
    else if (a == "--boards") o->boards = std::max(2, std::atoi(value().c_str()));
    else if (a == "--gangsters") o->gangsters = std::max(1, std::atoi(value().c_str()));
    else if (a == "--keep") o->keep = true;
    else return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: league_bench [--bin DIR] [--work DIR] [--rounds N] [--boards N] [--gangsters N] [--keep]\n");
    return 2;
  }
  if (o.bin.empty()) o.bin = zep::bench::OwnDirectory();
  // An install keeps the archivers in lib/zep-tools beside bin, where
  // zepibbs finds them.
  for (const char* p : {"zepibbs", "pkzip", "pkunzip"}) {
    const bool archiver = std::string_view(p) != "zepibbs";
    if (access((o.bin + "/" + p).c_str(), X_OK) != 0 &&
        (!archiver || access((o.bin + "/../lib/zep-tools/" + p).c_str(), X_OK) != 0)) {
      std::fprintf(stderr, "league_bench: no program %s/%s (see --bin)\n", o.bin.c_str(), p);
      return 2;
    }
  }
  std::string base = o.work.empty() ? (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") : o.work;
  o.work = base + "/zep-league-bench-XXXXXX";
  if (mkdtemp(o.work.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  // A board's outgoing archive path is the Subject of its message, which
  // holds 71 characters: OUT refuses a longer one, and the round would find
  // nothing sent.
  const size_t subject = (fs::path(o.work) / "league" / ("board " + std::to_string(o.boards - 1)) /
                          "outzip" / "12345678.Z10").string().size();
  if (subject > 71) {
    std::fprintf(stderr,
                 "league_bench: %s is too long: a board's archive path would have %zu characters, a message "
                 "subject holds 71 (give a shorter --work or TMPDIR)\n",
                 o.work.c_str(), subject);
    fs::remove_all(o.work);
    return 2;
  }
  League league(o);
  std::vector<Job> jobs;
  jobs.push_back({"cp", [&] { league.Reset(); }, nullptr, {}, [&] { return league.Check(); },
                  [&] { return league.Copies(); }});
  jobs.push_back({"zepibbs", [&] { league.Reset(); }, nullptr, {}, [&] { return league.Check(); },
                  [&] { return league.Programs(); }});
  zep::bench::RunRounds(jobs, o.rounds, league.Root());
  std::vector<Job> member;
  member.push_back({"unzip + mv", [&] { league.ResetMember(); }, [&] { return std::vector<Step>{league.UnzipAndMove()}; },
                    {}, [&] { return league.CheckMember(); }});
  member.push_back({"zepibbs IN", [&] { league.ResetMember(); }, [&] { return std::vector<Step>{league.MemberIn()}; },
                    {}, [&] { return league.CheckMember(); }});
  zep::bench::RunRounds(member, o.rounds, league.Root());
  // min, median and max of the ratios a / b worked out round by round.
  auto ratio_line = [](const std::vector<zep::bench::Sample>& a, const std::vector<zep::bench::Sample>& b) {
    std::vector<double> ratios;
    for (size_t r = 0; r < a.size() && r < b.size(); ++r) ratios.push_back(a[r].seconds / b[r].seconds);
    std::sort(ratios.begin(), ratios.end());
    std::printf("  its ratio in each round: min %.2f, median %.2f, max %.2f\n", ratios.front(),
                ratios[ratios.size() / 2], ratios.back());
  };
  std::printf("programs from %s, %d round(s), medians; ratios within the same rounds\n", o.bin.c_str(), o.rounds);
  zep::bench::PrintHeader();
  zep::bench::Print({"zepibbs OUT, IN+HUB on the hub, IN", std::to_string(o.boards) + " x " + zep::bench::Thousands(o.gangsters),
                     Median(jobs[1].samples), "cp of the same files", Median(jobs[0].samples), 0});
  ratio_line(jobs[1].samples, jobs[0].samples);
  // Where the round's time goes, each part against the whole cp round.
  for (int i = 0; i < 4; ++i) {
    zep::bench::Print({std::string("  ") + League::kParts[i], "", Median(league.parts[i]), "cp of the same files",
                       Median(jobs[0].samples), 0});
    ratio_line(league.parts[i], jobs[0].samples);
  }
  zep::bench::Print({"zepibbs IN on one member", std::to_string(o.boards) + " x " + zep::bench::Thousands(o.gangsters),
                     Median(member[1].samples), "unzip + mv of the same", Median(member[0].samples), 0});
  ratio_line(member[1].samples, member[0].samples);
  if (!o.keep) fs::remove_all(o.work);
  return 0;
}
