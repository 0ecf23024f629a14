// A program of the tests: takes the run lock as every tool does and writes
// "<tag> start" and "<tag> end" lines into probe.log with a pause between,
// so a test sees whether two runs' file work interleaved. The pause is a
// number of milliseconds, or "go": until the test creates <tag>.go in the
// directory (at most two minutes), or "kill": the probe kills itself with
// SIGKILL, holding the lock. With "child" it runs itself (tag + "c", no
// pause) between the two lines, as onnowfix runs the pack.
//   run_lock_probe <tag> <milliseconds>|go|kill [child]
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "files/runner.h"
#include "host/context.h"
#include "host/version.h"

namespace zep {
namespace {

void Log(const Context& ctx, const std::string& line) {
  std::ofstream out(ctx.cwd + "/probe.log", std::ios::app);
  out << line << '\n';
}

void Pause(const Context& ctx, const std::string& tag, const std::string& how) {
  if (how == "kill") kill(getpid(), SIGKILL);
  if (how != "go") {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(how)));
    return;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!std::filesystem::exists(ctx.cwd + "/" + tag + ".go") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int Probe(Context& ctx) {
  if (ctx.args.size() < 2) return 1;
  const std::string& tag = ctx.args[0];
  Log(ctx, tag + " start");
  Pause(ctx, tag, ctx.args[1]);
  if (ctx.args.size() > 2 && ctx.args[2] == "child") {
    const uint16_t status =
        RunProgram(ctx, ctx.program_dir + "/run_lock_probe", tag + "c 0", kSwapAll, kAlwaysSwap, true);
    if (status != 0) return 2;
  }
  Log(ctx, tag + " end");
  return 0;
}

constexpr char kUsage[] =
    "Usage: run_lock_probe <tag> <milliseconds>|go|kill [child]\n"
    "Exit codes: 0 done.\n";

}  // namespace
}  // namespace zep

int main(int argc, char** argv) {
  return zep::ToolMain(argc, argv, zep::Probe, {"run_lock_probe", zep::kToolsVersion, zep::kUsage, zep::RunLock::kGameDirectory,
                                                             {.max_operands = 3}});
}
