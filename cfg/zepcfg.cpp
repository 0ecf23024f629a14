#include "zepcfg.h"

#include <unistd.h>

#include "console/color.h"
#include "console/keyboard.h"
#include "files/file_ops.h"
#include "files/helper_dirs.h"
#include "host/exit.h"
#include "first_run.h"
#include "host/cp437.h"
#include "main_menu.h"
#include "overlay.h"
#include "session.h"
#include "startup_config.h"

namespace zep::cfg {

std::string ProgramPath(const Context& ctx) {
  std::string dir = ctx.program_dir.empty() ? ctx.cwd : ctx.program_dir;
  // The added slash also covers the case where both directories are empty, which gives "/zepcfg".
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir + "zepcfg";
}

namespace {

// The overlay beside the program (the build tree) or, when it is not there,
// where the package keeps its data files (/usr/share/zep).
std::string FindOverlay(const Context& ctx, const std::string& program) {
  const std::string beside = OverlayPathFor(program);
  if (access(beside.c_str(), F_OK) == 0) return beside;
  const std::string name = beside.substr(beside.rfind('/') + 1);
  for (const std::string& dir : DataDirectories(ctx)) {
    const std::string installed = dir + "/" + name;
    if (access(installed.c_str(), F_OK) == 0) return installed;
  }
  return beside;
}

// The overlay start-up: the banner, then the overlay. Missing ends the
// program with exit code 2, unusable with 3.
OverlayResources StartOverlay(Context& ctx) {
  Console& con = ctx.con;
  const std::string program = ProgramPath(ctx);
  con.WriteLn();
  con.ClrScr();
  con.SetForeground(10);
  con.WriteLn("\xFE Gathering Your Dadiviz..");
  con.WriteLn("\xFE Pumping up " + Utf8ToCp437(program) + "...");
  PauseMs(ctx.clock, 1000);
  const std::string overlay = FindOverlay(ctx, program);
  OverlayLoad load = LoadOverlay(overlay);
  if (load.outcome == OverlayOutcome::kMissing) {
    con.WriteLn("Overlay file not found: " + Utf8ToCp437(overlay));
    PauseMs(ctx.clock, 1000);
    EndProgram(2);
  }
  if (load.outcome == OverlayOutcome::kUnusable) {
    con.WriteLn("Error loading overlay file: ");
    con.WriteLn(Utf8ToCp437(overlay));
    PauseMs(ctx.clock, 1000);
    EndProgram(3);
  }
  return std::move(load.resources);
}

}  // namespace
}  // namespace zep::cfg

namespace zep {

int Zepcfg(Context& ctx) {
  using namespace cfg;
  ctx.con.SetAttr(0x07);
  CfgSession s{.ctx = ctx, .overlay = StartOverlay(ctx)};
  StartUpConfig(s);
  FirstRunCheck(s);
  // This comes after both start-up steps, so neither can count on the value set here, and anything
  // they store in data_dir is replaced.
  s.data_dir = ReadDataPath(ctx);
  RunMainMenu(s);
  return 0;
}

}  // namespace zep
