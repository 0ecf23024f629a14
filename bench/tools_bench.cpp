// The player-file tools on a generated users.dat of 100,000 records
// (337 MB), each run in-process with the virtual clock (so the screen pauses
// cost nothing), against `cp` of the same file in the same run. Each job runs
// in a child process of its own, so its peak memory is its own.
//
//   bin/tools_bench [directory] [records]
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/clock.h"
#include "host/context.h"
#include "host/test_console.h"
#include "records/player_record.h"
#include "tools/player_tools.h"

namespace {

struct Measure {
  double seconds;
  double peak_mb;
  int status;
};

Measure InChild(const std::function<int()>& job) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) _exit(job());
  int status = 0;
  struct rusage ru {};
  wait4(pid, &status, 0, &ru);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {s, ru.ru_maxrss / 1024.0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

int Shell(const std::string& cmd) { return std::system(cmd.c_str()); }

void Generate(const std::string& path, long records, size_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<char> buf;
  buf.reserve(size * 256);
  for (long i = 0; i < records; ++i) {
    size_t at = buf.size();
    buf.resize(at + size);
    for (size_t b = 0; b < size; ++b) buf[at + b] = static_cast<char>((b * 13 + i) & 0xFF);
    buf[at + zep::PlayerRecord::kActive] = i % 10 == 9 ? 0 : 1;  // one in ten dead
    if (size > zep::PlayerRecord::kOnNow) buf[at + zep::PlayerRecord::kOnNow] = i % 20 == 0;
    if (buf.size() >= size * 256) {
      out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
      buf.clear();
    }
  }
  out.write(buf.data(), static_cast<std::streamsize>(buf.size()));
}

int RunTool(const std::string& dir, zep::ProgramFn tool) {
  zep::TestConsole con;
  zep::VirtualClock clock;
  zep::Context ctx{con, clock, dir, {}, {}, {}};
  return zep::RunTool(ctx, tool);
}

}  // namespace

int main(int argc, char** argv) {
  std::string base = argc > 1 ? argv[1] : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
  long records = argc > 2 ? std::atol(argv[2]) : 100000;
  std::string dir = base + "/zep-tools-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  std::filesystem::create_directory(dir + "/data");
  const std::string users = dir + "/data/users.dat", master = dir + "/master.dat",
                    legacy = dir + "/legacy.dat";
  std::printf("generating %ld records in %s\n", records, dir.c_str());
  Generate(master, records, zep::PlayerRecord::kSize);
  Generate(legacy, records, zep::PlayerRecord::kLegacySize);

  auto cp = [&] { return InChild([&] { return Shell("cp '" + master + "' '" + dir + "/copy.dat'"); }); };
  // The tools flush their new file to the disk before it replaces users.dat;
  // cp followed by sync of the copy is the like-for-like figure.
  auto cp_sync = [&] {
    return InChild([&] { return Shell("cp '" + master + "' '" + dir + "/copy.dat' && sync '" + dir + "/copy.dat'"); });
  };
  auto fresh = [&](const std::string& from) { Shell("cp '" + from + "' '" + users + "'"); };

  struct Row {
    const char* job;
    Measure m;
    Measure cp;
    Measure cp_sync;
    double goal;
  };
  std::vector<Row> rows;

  struct Job {
    const char* name;
    const std::string& input;
    zep::ProgramFn tool;
    double goal;
  } jobs[] = {
      {"dremmick", master, zep::Dremmick, 3.5},
      {"plyrupg", legacy, zep::Plyrupg, 3.5},
      {"onnowfix (repair pass)", master, zep::Onnowfix, 1.5},
  };
  // The machine is shared and its disk noisy: each job runs several rounds,
  // each round beside a cp and a cp+sync of its own, and the medians count.
  const int rounds = std::getenv("ZEP_BENCH_ROUNDS") ? std::atoi(std::getenv("ZEP_BENCH_ROUNDS")) : 5;
  auto median = [](std::vector<Measure> v) {
    std::sort(v.begin(), v.end(), [](const Measure& a, const Measure& b) { return a.seconds < b.seconds; });
    Measure m = v[v.size() / 2];
    for (const auto& x : v) m.peak_mb = std::max(m.peak_mb, x.peak_mb), m.status |= x.status;
    return m;
  };
  for (const auto& j : jobs) {
    std::vector<Measure> tool, c, cs;
    for (int r = 0; r < rounds; ++r) {
      fresh(j.input);
      Shell("sync");
      c.push_back(cp());
      cs.push_back(cp_sync());
      Shell("sync");
      tool.push_back(InChild([&] { return RunTool(dir, j.tool); }));
    }
    rows.push_back({j.name, median(tool), median(c), median(cs), j.goal});
  }

  std::printf("%-24s %8s %7s %9s %9s %13s %5s %8s\n", "job", "seconds", "cp s", "x cp", "cp+sync s",
              "x (cp+sync)", "goal", "peak MB");
  for (const auto& r : rows) {
    std::printf("%-24s %8.3f %7.3f %9.2f %9.3f %13.2f %5.1f %8.1f%s\n", r.job, r.m.seconds, r.cp.seconds,
                r.m.seconds / r.cp.seconds, r.cp_sync.seconds, r.m.seconds / r.cp_sync.seconds, r.goal,
                r.m.peak_mb, r.m.status == 0 ? "" : "  (FAILED)");
  }
  std::filesystem::remove_all(dir);
  return 0;
}
