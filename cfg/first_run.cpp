#include "first_run.h"

#include <cerrno>
#include <string>
#include <vector>

#include "files/file_ops.h"
#include "files/file_system.h"
#include "game_files.h"
#include "host/exit.h"
#include "zep_ctl.h"

namespace zep::cfg {
namespace {

// Creates one directory level; true when it was made here, false when it
// was there already. A failure ends the program with the run-time error report.
bool MakeIfMissing(CfgSession& s, const std::string& path) {
  if (IsDirectory(s.ctx, path)) return false;
  if (Fs().Mkdir(path, 0777) != 0) FailIo("create directory", path, errno);
  return true;
}

}  // namespace

void FirstRunCheck(CfgSession& s) {
  Context& ctx = s.ctx;
  if (FileExists(ctx, kCtlFile)) return;
  const std::string g = s.GameDir();
  std::vector<std::string> made, written;
  auto path_file = [&](const char* name, const std::string& line) {
    WritePathFile(ctx, name, line);
    written.emplace_back(name);
  };
  auto script = [&](const char* name, const char* archive, const std::string& dir) {
    WriteUnpackScript(ctx, name, archive, dir);
    written.emplace_back(name);
  };
  if (MakeIfMissing(s, g + "/data")) {
    made.emplace_back("data");
    path_file("dpath.dat", g + "/data");
    script("idata.bat", "data.zip", g + "/data");
  }
  if (MakeIfMissing(s, g + "/ansi")) {
    made.emplace_back("ansi");
    path_file("apath.dat", g + "/ansi/");
    script("iansi.bat", "zepansi.zip", g + "/ansi/");
  }
  if (MakeIfMissing(s, g + "/infiles")) made.emplace_back("infiles");
  path_file("mpath.dat", g + "/infiles");
  if (MakeIfMissing(s, g + "/outfiles")) made.emplace_back("outfiles");
  path_file("opath.dat", g + "/outfiles");
  if (MakeIfMissing(s, g + "/backup")) {
    made.emplace_back("backup");
    path_file("bapath.dat", g + "/backup/");
  }
  auto list = [](const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
  };
  std::string line = "zepcfg: first run in " + g + ": ";
  if (!made.empty()) line += "made " + list(made) + "; ";
  line += "wrote " + list(written) + ". No zep.ctl yet: run ddsetup to make it, then zepcfg.";
  throw ProgramExit{0, line};
}

}  // namespace zep::cfg
