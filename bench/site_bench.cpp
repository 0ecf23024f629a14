// lgrank --site against lgrank without it on the same league, whole
// processes side by side in the same rounds (interleaved, the order turned
// each round), and against cp -r of the site it writes (what writing its
// bytes costs). Prints, for each size, min / median / max over the rounds of
// the ratios worked out round by round, with the load average.
//
//   site_bench [--bin DIR] [--work DIR] [--rounds N] [--sizes B:G,B:G,...] [--keep]
//
// --bin: where lgrank is installed (default: this program's directory);
// --work: where the leagues go (default $TMPDIR or /tmp). Rounds default to
// 5, sizes (boards:gangsters each) to 100:1000 and 10:1000.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures.h"
#include "measure.h"
#include "rounds.h"

namespace fs = std::filesystem;
using zep::bench::Job;
using zep::bench::RunRounds;
using zep::bench::Sample;
using zep::bench::Step;

namespace {

struct Options {
  std::string bin, work;
  int rounds = 5;
  std::vector<std::pair<int, int>> sizes = {{100, 1000}, {10, 1000}};
  bool keep = false;
};

std::string LoadAverage() {
  double l[3] = {0, 0, 0};
  if (getloadavg(l, 3) != 3) return "?";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f", l[0], l[1], l[2]);
  return buf;
}

void PrintRatios(const char* what, std::vector<double> r) {
  std::sort(r.begin(), r.end());
  std::printf("  %-44s min %6.3f  median %6.3f  max %6.3f\n", what, r.front(), r[r.size() / 2], r.back());
}

void Size(const Options& o, int boards, int gangsters) {
  const std::string game = o.work + "/site-" + std::to_string(boards) + "x" + std::to_string(gangsters);
  std::fprintf(stderr, "site: generating %d boards x %d gangsters in %s\n", boards, gangsters, game.c_str());
  const std::vector<std::string> files = zep::bench::MakeLeague(game, boards, gangsters);
  const std::string www = game + "/www", copy = game + "/www-copy";
  std::vector<Job> jobs;
  jobs.push_back({"lgrank", nullptr,
                  [&] { return std::vector<Step>{{{o.bin + "/lgrank", "--bench-free-ticks"}, game}}; }, {}});
  jobs.push_back({"lgrank --site", nullptr,
                  [&] { return std::vector<Step>{{{o.bin + "/lgrank", "--bench-free-ticks", "--site", www}, game}}; },
                  {}, [&] { return fs::exists(www + "/index.html") && fs::exists(www + "/league.json"); }});
  // Run once so that cp has a site to copy and the page cache is warm.
  zep::bench::RunSteps({{{o.bin + "/lgrank", "--bench-free-ticks", "--site", www}, game}});
  jobs.push_back({"cp -r of the site", [&] { fs::remove_all(copy); },
                  [&] { return std::vector<Step>{{{"cp", "-r", www, copy}, game}}; }, {}});
  RunRounds(jobs, o.rounds, game);
  uintmax_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(www)) {
    if (e.is_regular_file()) bytes += e.file_size();
  }
  std::vector<double> site, extra;
  bool ok = true;
  for (int r = 0; r < o.rounds; ++r) {
    const Sample& plain = jobs[0].samples[r];
    const Sample& with = jobs[1].samples[r];
    const Sample& cp = jobs[2].samples[r];
    ok = ok && plain.ok && with.ok && cp.ok;
    site.push_back(with.seconds / plain.seconds);
    extra.push_back((with.seconds - plain.seconds) / cp.seconds);
  }
  std::printf("%d boards x %d gangsters: site of %.1f MB, %d rounds, load average %s%s\n", boards, gangsters,
              bytes / 1e6, o.rounds, LoadAverage().c_str(), ok ? "" : "  (A RUN FAILED)");
  PrintRatios("lgrank --site / lgrank", site);
  PrintRatios("(lgrank --site - lgrank) / cp -r of the site", extra);
  std::fflush(stdout);
  if (!o.keep) fs::remove_all(game);
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.bin = zep::bench::OwnDirectory();
  const char* tmp = std::getenv("TMPDIR");
  o.work = tmp ? tmp : "/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--bin" && i + 1 < argc) {
      o.bin = fs::absolute(argv[++i]).string();
    } else if (a == "--work" && i + 1 < argc) {
      o.work = argv[++i];
    } else if (a == "--rounds" && i + 1 < argc) {
      o.rounds = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sizes" && i + 1 < argc) {
      o.sizes.clear();
      std::string list = argv[++i];
      for (size_t at = 0; at < list.size();) {
        const size_t end = std::min(list.find(',', at), list.size());
        const std::string one = list.substr(at, end - at);
        const size_t colon = one.find(':');
        if (colon == std::string::npos) {
          std::fprintf(stderr, "site_bench: a size is BOARDS:GANGSTERS, not %s\n", one.c_str());
          return 2;
        }
        o.sizes.push_back({std::atoi(one.c_str()), std::atoi(one.c_str() + colon + 1)});
        at = end + 1;
      }
    } else if (a == "--keep") {
      o.keep = true;
    } else {
      std::fprintf(stderr, "usage: site_bench [--bin DIR] [--work DIR] [--rounds N] [--sizes B:G,...] [--keep]\n");
      return 2;
    }
  }
  for (const auto& [boards, gangsters] : o.sizes) Size(o, boards, gangsters);
  return 0;
}
