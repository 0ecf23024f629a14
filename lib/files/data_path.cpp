#include <cerrno>

#include "console/color.h"
#include "console/text.h"
#include "dos_path.h"
#include "file_ops.h"
#include "host/context.h"
#include "host/exit.h"
#include "dos_file.h"

namespace zep {
namespace {

constexpr std::string_view kNoDataPath = "`$ERROR `%I CAN'T LOCATE THE PATH TO THE DATA FILES.";
// The run did not do its job: the exit code says so to cron and the BBS.
constexpr int kNoDataPathExit = ENOENT;

}  // namespace

std::string ReadDataPath(Context& ctx) {
  if (!FileExists(ctx, "dpath.dat")) {
    ctx.con.ClrScr();
    WriteColorLn(ctx.con, kNoDataPath);
    EndProgram(kNoDataPathExit);
  }
  std::optional<DosFile> file = DosFile::TryOpen(ctx, "dpath.dat", DosFile::Mode::kRead);
  if (!file) {
    ctx.con.ClrScr();
    WriteColor(ctx.con, std::string(kNoDataPath) + " ");
    EndProgram(kNoDataPathExit);
  }
  // The first line ends at LF (a CR before it is dropped), or at a DOS end
  // of file mark, or at the end of the file.
  std::string line;
  char buf[512];
  bool done = false;
  uint64_t off = 0;
  while (!done) {
    size_t r = file->ReadAt(off, buf, sizeof buf);
    if (r == 0) break;
    off += r;
    for (size_t k = 0; k < r; ++k) {
      if (buf[k] == '\n' || buf[k] == '\x1a') {
        done = true;
        break;
      }
      line += buf[k];
    }
    if (line.size() > kMaxText + 1) done = true;
  }
  file->Close();
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ctx.con.ClrScr();
  return ShortText(line);
}

}  // namespace zep
