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
  const std::string g = s.GameDir();
  if (FileExists(ctx, kCtlFile)) {
    // A board copied from elsewhere, or set up by a script, may have zep.ctl
    // and data/ but no dpath.dat: without it no start could reach the menu
    // that sets it.
    if (!FileExists(ctx, "dpath.dat") && IsDirectory(ctx, g + "/data")) WritePathFile(ctx, "dpath.dat", g + "/data");
    return;
  }
  std::vector<std::string> made, written;
  auto path_file_of = [&](const char* name, const std::string& line) {
    WritePathFile(ctx, name, line);
    written.emplace_back(name);
  };
  auto script = [&](const char* name, const char* archive, const std::string& dir) {
    WriteUnpackScript(ctx, name, archive, dir);
    written.emplace_back(name);
  };
  // A directory made here gets its path file and script; one that was
  // there already (set up by a script, copied from another board) gets its
  // path file when that is missing, or no later start could find it.
  auto dir_with_path_file = [&](const char* dir, const char* path_file, const std::string& line,
                                const char* unpack_script, const char* archive) {
    if (MakeIfMissing(s, g + "/" + dir)) {
      made.emplace_back(dir);
      path_file_of(path_file, line);
      if (unpack_script != nullptr) script(unpack_script, archive, line);
    } else if (!FileExists(ctx, path_file)) {
      path_file_of(path_file, line);
    }
  };
  dir_with_path_file("data", "dpath.dat", g + "/data", "idata.bat", "data.zip");
  dir_with_path_file("ansi", "apath.dat", g + "/ansi/", "iansi.bat", "zepansi.zip");
  if (MakeIfMissing(s, g + "/infiles")) made.emplace_back("infiles");
  path_file_of("mpath.dat", g + "/infiles");
  if (MakeIfMissing(s, g + "/outfiles")) made.emplace_back("outfiles");
  path_file_of("opath.dat", g + "/outfiles");
  dir_with_path_file("backup", "bapath.dat", g + "/backup/", nullptr, nullptr);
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
