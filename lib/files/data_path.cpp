#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "console/color.h"
#include "console/text.h"
#include "dos_path.h"
#include "file_ops.h"
#include "host/context.h"
#include "host/exit.h"
#include "open_file.h"

namespace zep {
namespace {

constexpr std::string_view kNoDataPath = "`$ERROR `%I CAN'T LOCATE THE PATH TO THE DATA FILES.";

}  // namespace

std::string ReadDataPath(Context& ctx) {
  if (!FileExists(ctx, "dpath.dat")) {
    ctx.con.ClrScr();
    WriteColorLn(ctx.con, kNoDataPath);
    EndProgram(0);
  }
  std::string opened;
  int fd = OpenHostFile(HostPath(ctx, "dpath.dat"), DosFile::Mode::kRead, &opened);
  if (fd < 0) {
    ctx.con.ClrScr();
    WriteColor(ctx.con, std::string(kNoDataPath) + " ");
    EndProgram(0);
  }
  // The first line ends at LF (a CR before it is dropped), or at a DOS end
  // of file mark, or at the end of the file.
  std::string line;
  char buf[512];
  bool done = false;
  while (!done) {
    ssize_t r = read(fd, buf, sizeof buf);
    if (r < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      FailIo("read", "dpath.dat", err);
    }
    if (r == 0) break;
    for (ssize_t k = 0; k < r; ++k) {
      if (buf[k] == '\n' || buf[k] == '\x1a') {
        done = true;
        break;
      }
      line += buf[k];
    }
    if (line.size() > kMaxText + 1) done = true;
  }
  close(fd);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ctx.con.ClrScr();
  return ShortText(line);
}

}  // namespace zep
