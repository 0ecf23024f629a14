#include "rounds.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace zep::bench {

std::string Thousands(long n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234567 gets one at i = 1 (6
    // left) and i = 4 (3 left).
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string OwnDirectory() {
  char buf[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  return std::filesystem::path(std::string(buf, static_cast<size_t>(n))).parent_path().string();
}

void RunRounds(std::vector<Job>& jobs, int rounds, const std::string& fs_path) {
  for (int r = 0; r < rounds; ++r) {
    for (size_t i = 0; i < jobs.size(); ++i) {
      // With three jobs, round 0 runs 0, 1, 2 and round 1 runs 1, 2, 0.
      Job& j = jobs[(i + static_cast<size_t>(r)) % jobs.size()];
      if (j.prepare) j.prepare();
      // Comes after prepare, so the files it wrote are flushed before timing starts.
      SyncFileSystem(fs_path);
      Sample sample = j.run ? j.run() : RunSteps(j.steps());
      if (sample.ok && j.check && !j.check()) {
        std::fprintf(stderr, "\n%s: wrong result\n", j.name.c_str());
        sample.ok = false;
      }
      j.samples.push_back(sample);
    }
    std::fprintf(stderr, ".");
  }
  std::fprintf(stderr, "\n");
}

void PrintHeader() {
  std::printf("%-34s %-12s %9s  %-26s %9s %7s %5s %8s\n", "program", "size", "median s", "baseline",
              "median s", "ratio", "goal", "peak MB");
}

void Print(const Row& r) {
  std::printf("%-34s %-12s %9.3f  %-26s %9.3f %7.2f %5s %8.1f%s\n", r.job.c_str(), r.size.c_str(), r.m.seconds,
              r.base_name.c_str(), r.base.seconds, r.m.seconds / r.base.seconds,
              r.goal > 0 ? (std::ostringstream() << r.goal).str().c_str() : "-", r.m.peak_kb / 1024.0,
              r.m.ok && r.base.ok ? "" : "  (A RUN FAILED)");
  std::fflush(stdout);
}

void PrintRoundRatios(const std::string& name, const Job& job, const Job& base) {
  std::vector<double> ratios;
  for (size_t i = 0; i < job.samples.size() && i < base.samples.size(); ++i) {
    if (base.samples[i].seconds > 0) ratios.push_back(job.samples[i].seconds / base.samples[i].seconds);
  }
  std::sort(ratios.begin(), ratios.end());
  if (ratios.empty()) return;
  std::printf("  %s / %s, round by round: min %.2f, median %.2f, max %.2f (%zu rounds)\n", name.c_str(),
              base.name.c_str(), ratios.front(), ratios[ratios.size() / 2], ratios.back(), ratios.size());
  std::fflush(stdout);
}

}  // namespace zep::bench
