// End-to-end test support: temporary directories, where the built programs
// are, and running a program without a terminal.
//
//   zep::e2e::TempDir dir;                       // fresh, removed at the end
//   dir.Write("site.dat", bytes);
//   zep::e2e::RunOptions options;
//   options.cwd = dir.Path();
//   options.input = "Y";
//   auto r = zep::e2e::RunPiped({zep::e2e::BinaryPath("lgrank")}, options);
//   EXPECT_EQ(r.exit_code, 0);  EXPECT_THAT(r.out, HasSubstr("..."));
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "host/temp_dir.h"

namespace zep::e2e {

// A new empty directory under $TMPDIR (else /tmp), removed with everything
// in it when the object goes: the one of host/temp_dir.h.
using zep::TempDir;

// The path of a built program: $ZEP_BIN_DIR/name, or beside the running
// test binary when ZEP_BIN_DIR is not set.
std::string BinaryPath(std::string_view name);

struct RunOptions {
  std::string cwd;                 // empty: the test's current directory
  std::string input;               // all of standard input; then it ends
  std::vector<std::string> env;    // "NAME=value" sets, "NAME" removes
  std::chrono::milliseconds timeout{20000};
};

struct RunResult {
  int exit_code = -1;   // the exit status; -1 when killed by a signal
  int signal = 0;       // the signal that ended it, else 0
  bool timed_out = false;  // killed after RunOptions::timeout
  std::string out;      // all of standard output
  std::string err;      // all of standard error
};

// Runs argv[0] (looked up on PATH when it has no '/') with pipes for
// standard input, output and error: no terminal anywhere. A program that
// cannot be started gives exit code 127 and the reason in err.
RunResult RunPiped(const std::vector<std::string>& argv, const RunOptions& options = {});

// The process environment with the changes of RunOptions::env applied.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes);

}  // namespace zep::e2e
