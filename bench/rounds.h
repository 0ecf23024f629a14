// What the whole-process benchmarks share: jobs run side by side in the same
// rounds (the order turned each round), and their rows of medians and ratios.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "measure.h"

namespace zep::bench {

// n with thousands separators: 100,000.
std::string Thousands(long n);

// The directory of the running benchmark (where the programs are built).
std::string OwnDirectory();

// A job of a round: what is made ready first (not timed), the timed steps,
// then a look at what they left (not timed): a sample whose result is wrong
// counts as failed. A job of several timed parts with untimed work between
// them (a mailer moving files, say) gives run instead of steps: its sample
// is the sum of its parts.
struct Job {
  std::string name;
  std::function<void()> prepare;
  std::function<std::vector<Step>()> steps;
  std::vector<Sample> samples;
  std::function<bool()> check = nullptr;
  std::function<Sample()> run = nullptr;
};

// Runs every job once a round, in an order turned by one each round.
void RunRounds(std::vector<Job>& jobs, int rounds, const std::string& fs_path);

struct Row {
  std::string job, size;
  Sample m;
  std::string base_name;
  Sample base;
  double goal;  // 0: none
};

void PrintHeader();
void Print(const Row& r);

// The ratio of job to base round by round (both ran in each round): its
// minimum, median and maximum, on one line after name.
void PrintRoundRatios(const std::string& name, const Job& job, const Job& base);

}  // namespace zep::bench
