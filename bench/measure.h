// Programs run as whole processes for the benchmarks: standard input from
// /dev/null, standard output into a file (never a terminal), timed from the
// start of the first process to the end of the last, with the largest peak
// resident size among them.
#pragma once

#include <string>
#include <vector>

namespace zep::bench {

struct Step {
  std::vector<std::string> argv;  // argv[0] is found along PATH unless it holds a '/'
  std::string cwd;
  std::string out = "/dev/null";  // standard output and standard error
};

struct Sample {
  double seconds = 0;
  long peak_kb = 0;
  bool ok = true;  // every step ended with exit code 0
};

// The steps one after another, each a process of its own (no shell); the
// first that fails ends the sample.
Sample RunSteps(const std::vector<Step>& steps);

// Flushes everything written so far on the file system holding path, so
// that no write-back of an earlier step runs inside the next measurement.
void SyncFileSystem(const std::string& path);

// The median of the samples by time; its peak is the largest of all, ok
// only when all were.
Sample Median(std::vector<Sample> samples);

}  // namespace zep::bench
