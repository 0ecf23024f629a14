#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "arguments.h"
#include "context.h"
#include "exit.h"
#include "files/run_dirs.h"
#include "host_console.h"
#include "run_as_owner.h"
#include "run_lock.h"
#include "signals.h"

namespace zep {
namespace {

std::string CurrentDirectory() {
  std::string buf(PATH_MAX, '\0');
  if (getcwd(buf.data(), buf.size()) == nullptr) return ".";
  buf.resize(std::char_traits<char>::length(buf.c_str()));
  return buf;
}

std::string ProgramDirectory(const char* argv0) {
  std::string buf(PATH_MAX, '\0');
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  std::string path = n > 0 ? buf.substr(0, static_cast<size_t>(n)) : std::string(argv0 ? argv0 : "");
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return CurrentDirectory();
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The run lock of a program that holds it only while it works: left while
// it waits for a key, taken again when the key has come. While another run
// keeps it waiting, the bottom line of the screen says so.
class LockWhileWorking final : public Console::KeyWaits {
 public:
  explicit LockWhileWorking(Environment env) : env_(std::move(env)) {}
  void ShowOn(Console* con) { con_ = con; }
  void Starts() override { LeaveRunLocks(); }
  void Ends() override {
    const RunLockResult now = RetakeRunLocks(std::chrono::milliseconds(0), nullptr);
    if (now.code == 0) return;
    if (now.code != kExitRunLockTimeout) throw ProgramExit{.code = now.code, .report = now.report};
    if (con_ == nullptr || !con_->Watched()) {  // nobody sees the screen: the lines as at the start
      const RunLockResult back = RetakeRunLocks(RunLockWait(env_), stderr);
      if (back.code != 0) throw ProgramExit{.code = back.code, .report = back.report};
      return;
    }
    const ScreenImage screen = con_->SaveScreen();
    const int col = con_->WhereX(), row = con_->WhereY();
    const uint8_t attr = con_->Attr();
    con_->GotoXY(1, 25);
    con_->SetAttr(0x4F);
    con_->Write(" Another run of the tools is working here; waiting for it to end. ");
    con_->Flush();
    RetakeRunLocksOrEnd(env_);
    con_->RestoreScreen(screen);
    con_->GotoXY(col, row);
    con_->SetAttr(attr);
  }

 private:
  const Environment env_;
  Console* con_ = nullptr;
};

// Where the shared files are (the NPC lists, sysop.doc): ZEP_SHARE_DIR when
// it is set and not empty, else where the package installs them.
std::string ShareDir(const Environment& env) {
  std::string dir = env.Get("ZEP_SHARE_DIR").value_or("");
  return dir.empty() ? std::string(ZEP_SHARE_DIR) : dir;
}

// --help and --version, anywhere on the line: the exit code once answered.
std::optional<int> AnswerInfo(const std::vector<std::string>& args, const ProgramInfo& info) {
  for (const auto& a : args) {
    if (a == "--help") {
      std::fputs(info.usage, stdout);
      std::fputs(kOwnerHelpLine, stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (a == "--version") {
      std::printf("%s %s\n", info.name, info.version);
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
  }
  return std::nullopt;
}

// The run lock of every directory the run changes, before the screen or any
// file (a run that waits has shown nothing yet): 0, or the exit code of a
// run that must end.
int LockRun(const std::string& cwd, const Environment& env) {
  const RunDirectories dirs = DirectoriesOfRun(cwd);
  for (const auto& line : dirs.lines) std::fputs((line + "\n").c_str(), stderr);
  const RunLockResult lock = TakeRunLocks(dirs.dirs, RunLockWait(env), stderr);
  if (lock.code != 0) std::fputs((lock.report + "\n").c_str(), stderr);
  return lock.code;
}

}  // namespace

int ToolMain(int argc, char** argv, ProgramFn program, const ProgramInfo& info) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  bool free_ticks = false;
  if (!args.empty() && args.front() == "--bench-free-ticks") {
    free_ticks = true;
    args.erase(args.begin());
  }
  if (auto answered = AnswerInfo(args, info)) return *answered;
  CheckedArguments checked = CheckArguments(info.args, std::move(args));
  if (!checked.refused.empty()) {
    std::fputs((RefusalLine(info.name, checked.refused) + "\n").c_str(), stderr);
    return kExitBadArguments;
  }
  args = std::move(checked.args);

  // Root in a game directory of another user works as that user, from
  // before the run lock and the first file of the game on.
  if (std::string report; int code = ActAsDirectoryOwner(&report)) {
    std::fputs((report + "\n").c_str(), stderr);
    return code;
  }
  const std::string cwd = CurrentDirectory();
  Environment env = Environment::FromProcess();
  const RunLock lock_kind = info.lock_for != nullptr ? info.lock_for(cwd, args) : info.lock;
  if (lock_kind != RunLock::kNone) {
    if (const int code = LockRun(cwd, env); code != 0) return code;
  }

  InstallSignalHandling();
  LockWhileWorking while_working(env);
  std::unique_ptr<Console> con = MakeHostConsole();
  if (lock_kind == RunLock::kWhileWorking) {
    while_working.ShowOn(con.get());
    con->TellKeyWaits(&while_working);
  }
  RealClock real_clock;
  VirtualClock free_clock(real_clock.Ticks(), real_clock.Now());
  ShowingClock clock(free_ticks ? static_cast<Clock&>(free_clock) : real_clock, *con);
  Context ctx{.con = *con,
              .clock = clock,
              .cwd = cwd,
              .program_dir = ProgramDirectory(argc > 0 ? argv[0] : nullptr),
              .args = std::move(args),
              .env = std::move(env)};
  ctx.share_dir = ShareDir(ctx.env);
  int end_signal = 0;
  int code = 0;
  try {
    code = RunTool(ctx, program, &end_signal);
  } catch (const std::exception& e) {
    // Nothing the programs expect: still give the terminal back and say why.
    con->Finish();
    con->Report(std::string("Run-time error: ") + e.what());
    return 255;
  }
  if (end_signal != 0) {
    // A child we waited for died of an interrupt or a termination (or one
    // reached us while it ran): end the same way, as a shell would.
    con.reset();
    std::fflush(nullptr);
    EndBySignal(end_signal);
  }
  return code;
}

}  // namespace zep
