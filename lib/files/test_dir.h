// A real temporary directory as the current directory of a test program,
// with a scripted console and a virtual clock.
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
#include "host/test_console.h"

namespace zep {

class TestDir : public ::testing::Test {
 protected:
  TestDir() : ctx{con, clock, MakeTemp(), {}, {}, {}} {}
  ~TestDir() override {
    std::error_code ec;
    std::filesystem::permissions(ctx.cwd, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(ctx.cwd, ec);
  }

  std::string P(const std::string& rel) const { return ctx.cwd + "/" + rel; }

  void Write(const std::string& rel, const std::string& data) {
    std::ofstream(P(rel), std::ios::binary) << data;
  }
  std::string Read(const std::string& rel) const {
    std::ifstream in(P(rel), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void Mkdir(const std::string& rel) { std::filesystem::create_directories(P(rel)); }
  bool Exists(const std::string& rel) const {
    struct stat st;
    return lstat(P(rel).c_str(), &st) == 0;
  }
  bool IsDir(const std::string& rel) const { return std::filesystem::is_directory(P(rel)); }
  // The names in a directory, exactly as on disk.
  std::set<std::string> Names(const std::string& rel = ".") const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(P(rel))) {
      out.insert(e.path().filename().string());
    }
    return out;
  }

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

  TestConsole con;
  VirtualClock clock;
  Context ctx;

 private:
  static std::string MakeTemp() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zep-files-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp");
    return tmpl;
  }
};

}  // namespace zep
