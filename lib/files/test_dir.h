// A real temporary directory (host/temp_dir.h) as the current directory of a
// test program, with a scripted console and a virtual clock.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "host/clock.h"
#include "host/context.h"
#include "host/exit.h"
#include "host/temp_dir.h"
#include "host/test_console.h"

namespace zep {

class TestDir : public ::testing::Test {
 protected:
  TestDir() : ctx{.con = con, .clock = clock, .cwd = temp_dir.Path()} {}

  // Names are relative to ctx.cwd, wherever the test has moved it.
  std::string P(const std::string& rel) const { return ctx.cwd + "/" + rel; }

  // Missing directories are made; throws when the file cannot be written.
  void Write(const std::string& rel, const std::string& data) { TempDir::WriteAt(P(rel), data); }
  std::string Read(const std::string& rel) const { return TempDir::ReadAt(P(rel)); }
  void Mkdir(const std::string& rel) { TempDir::MkdirAt(P(rel)); }
  // Any entry, a dangling link too.
  bool Exists(const std::string& rel) const { return TempDir::ExistsAt(P(rel)); }
  bool IsDir(const std::string& rel) const { return TempDir::IsDirAt(P(rel)); }
  // The names in a directory, exactly as on disk.
  std::set<std::string> Names(const std::string& rel = ".") const { return TempDir::NamesAt(P(rel)); }

  // The exit code of a step that must end the program, or -1 if it returned.
  static int ExitCode(const std::function<void()>& step, std::string* report = nullptr) {
    try {
      step();
    } catch (const ProgramExit& e) {
      if (report != nullptr) *report = e.report;
      return e.code;
    }
    return -1;
  }

  static bool RunningAsRoot() { return geteuid() == 0; }

  TempDir temp_dir{"zep-files"};  // the test's directory, removed with all in it
  TestConsole con;
  VirtualClock clock;
  Context ctx;
};

}  // namespace zep
