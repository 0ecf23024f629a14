#include "backup.h"

#include <sys/stat.h>

#include "console/color.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "game_files.h"
#include "shared_steps.h"

namespace zep::cfg {

std::string JoinName(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (!out.empty() && out.back() != '\\' && out.back() != '/') out += '/';
  return out + std::string(name);
}

std::optional<std::string> BackupDir(CfgSession& s) {
  auto dir = ReadPathFile(s.ctx, "bapath.dat");
  if (!dir || dir->empty() || !IsDirectory(s.ctx, *dir)) {
    WriteColorLn(s.con(), "");
    WriteColor(s.con(), dir ? "`4The backup directory `%" + *dir + " `4does not exist. "
                            : std::string("`4No backup directory: `%bapath.dat `4is missing. "));
    MessagePause(s);
    return std::nullopt;
  }
  return dir;
}

bool CopyWhole(Context& ctx, std::string_view source, std::string_view dest, bool owner_only) {
  auto in = DosFile::TryOpen(ctx, source, DosFile::Mode::kRead);
  if (!in) return false;
  std::string work(dest);
  size_t cut = work.find_last_of("\\/");
  size_t dot = work.rfind('.');
  if (dot != std::string::npos && (cut == std::string::npos || dot > cut)) work.resize(dot);
  work += ".$$$";
  FileReplacement out(ctx, dest, work);
  out.CarryModeOf(*in);
  if (owner_only) out.SetMode(S_IRUSR | S_IWUSR);
  out.File().AppendFrom(*in, in->Size());
  out.Commit();
  return true;
}

}  // namespace zep::cfg
