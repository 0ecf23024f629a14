// lgrank over a generated league of 100 boards x 1,000 gangsters each
// (about 265 MB of gangster files): the nine builders and the bulletin run
// in-process with a virtual clock, against one sequential read of all the
// gangster files in the same run. Prints the times, their ratio and the
// peak memory after a small league and after the large one (flat memory
// means the two agree).
//
//   rank_bench [directory]   (default: a new directory under /tmp, removed at the end)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "host/clock.h"
#include "host/context.h"
#include "host/test_console.h"
#include "lgrank.h"
#include "records/gangster_record.h"
#include "records/site_record.h"

namespace fs = std::filesystem;
using zep::GangsterRecord;
using zep::SiteRecord;

namespace {

void MakeLeague(const fs::path& dir, int boards, int gangsters) {
  fs::create_directories(dir / "data");
  fs::create_directories(dir / "ansi");
  std::mt19937 gen(4711);
  auto pick = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  std::ofstream sites(dir / "site.dat", std::ios::binary);
  for (int b = 0; b < boards; ++b) {
    SiteRecord s;
    s.SetBbsName("Board " + std::to_string(b));
    sites.write(reinterpret_cast<const char*>(s.data()), SiteRecord::kSize);
    std::ofstream out(dir / "data" / ("ghetto" + std::to_string(b) + ".dat"), std::ios::binary);
    for (int g = 0; g < gangsters; ++g) {
      GangsterRecord r;
      uint8_t* p = r.data();
      zep::SetU8(p, GangsterRecord::kInUse, pick(0, 19) != 0);
      zep::SetString(p, GangsterRecord::kName, 60, "`2Gangster `%" + std::to_string(b * gangsters + g));
      zep::SetString(p, GangsterRecord::kSex, 6, pick(0, 1) ? "MALE" : "FEMALE");
      zep::SetI32(p, GangsterRecord::kKills1, pick(0, 5000));
      zep::SetI32(p, GangsterRecord::kKills2, pick(0, 5000));
      zep::SetReal48(p, GangsterRecord::kGold, pick(0, 2000000000) / 10.0);
      zep::SetI32(p, GangsterRecord::kPower, pick(1000, 99999));
      zep::SetU8(p, GangsterRecord::kIsBoss, pick(0, 9) == 0);
      zep::SetI32(p, GangsterRecord::kRaceWins, pick(0, 100000));
      zep::SetString(p, GangsterRecord::kNpcTag, 5, pick(0, 3) == 0 ? "NPC" : "");
      out.write(reinterpret_cast<const char*>(p), GangsterRecord::kSize);
    }
  }
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// One sequential pass over every gangster file, 1 MB at a time.
double ReadAll(const fs::path& dir, int boards, uint64_t* bytes) {
  std::vector<char> buf(1 << 20);
  auto t0 = std::chrono::steady_clock::now();
  *bytes = 0;
  for (int b = 0; b < boards; ++b) {
    std::string path = (dir / "data" / ("ghetto" + std::to_string(b) + ".dat")).string();
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) std::perror(path.c_str()), std::exit(1);
    ssize_t n;
    while ((n = read(fd, buf.data(), buf.size())) > 0) *bytes += static_cast<uint64_t>(n);
    close(fd);
  }
  return Seconds(std::chrono::steady_clock::now() - t0);
}

double RunLgrank(const fs::path& dir) {
  zep::TestConsole con;
  zep::VirtualClock clock;
  zep::Context ctx{con, clock, dir.string(), dir.string(), {}, {}};
  auto t0 = std::chrono::steady_clock::now();
  int code = zep::RunTool(ctx, zep::Lgrank);
  double s = Seconds(std::chrono::steady_clock::now() - t0);
  if (code != 0) std::fprintf(stderr, "lgrank ended with exit code %d\n", code), std::exit(1);
  return s;
}

long PeakKb() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const bool own_dir = argc < 2;
  fs::path root = own_dir ? fs::temp_directory_path() / ("zep_rank_bench." + std::to_string(getpid()))
                          : fs::path(argv[1]);
  const int kBoards = 100, kGangsters = 1000, kRounds = 5;

  // A small league first: the peak memory after it is the baseline.
  MakeLeague(root / "small", 5, 100);
  uint64_t small_bytes = 0;
  ReadAll(root / "small", 5, &small_bytes);
  RunLgrank(root / "small");
  const long small_kb = PeakKb();

  MakeLeague(root / "large", kBoards, kGangsters);
  uint64_t bytes = 0;
  ReadAll(root / "large", kBoards, &bytes);  // warms the page cache for both sides
  std::vector<double> reads, ranks;
  for (int i = 0; i < kRounds; ++i) {
    reads.push_back(ReadAll(root / "large", kBoards, &bytes));
    ranks.push_back(RunLgrank(root / "large"));
  }
  const long large_kb = PeakKb();
  std::sort(reads.begin(), reads.end());
  std::sort(ranks.begin(), ranks.end());
  const double read_s = reads[kRounds / 2], rank_s = ranks[kRounds / 2];

  std::printf("league: %d boards x %d gangsters, %.1f MB of gangster files\n", kBoards, kGangsters,
              static_cast<double>(bytes) / 1e6);
  std::printf("one sequential read: %.3f s (median of %d)\n", read_s, kRounds);
  std::printf("lgrank in-process:   %.3f s (median of %d)\n", rank_s, kRounds);
  std::printf("ratio lgrank / read: %.1f x (goal: within 12 x)\n", rank_s / read_s);
  std::printf("peak memory: %ld KB after a 5 x 100 league, %ld KB after the large one\n", small_kb,
              large_kb);
  if (own_dir) fs::remove_all(root);
  return 0;
}
