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

namespace zep::e2e {

// A new empty directory under $TMPDIR (else /tmp), removed with everything
// in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& Path() const { return path_; }
  // The path of a name inside the directory ("a/b" for a subdirectory).
  std::string File(std::string_view name) const;
  // Writes a file (creating missing parent directories) with these bytes.
  void Write(std::string_view name, std::string_view bytes) const;
  // The bytes of a file; empty when it does not exist.
  std::string Read(std::string_view name) const;
  bool Exists(std::string_view name) const;

 private:
  std::string path_;
};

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
