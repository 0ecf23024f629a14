#include "player_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/color.h"
#include "console/keyboard.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "host/context.h"
#include "host/exit.h"
#include "records/player_record.h"

namespace zep {

void MoveOver(Context& ctx, std::string_view work, std::string_view target, std::string_view beside) {
  DosFile file = DosFile::Open(ctx, work, DosFile::Mode::kReadWrite);
  std::string dest = PathToCreate(HostPath(ctx, target));
  struct stat st {};
  if (stat(dest.c_str(), &st) == 0 && S_ISREG(st.st_mode)) chmod(file.Path().c_str(), st.st_mode & 07777);
  file.Sync();

  if (rename(file.Path().c_str(), dest.c_str()) == 0) {
    file.Close();
    RemoveCaseTwins(dest);
    SyncDirectoryOf(dest, target);
    SyncDirectoryOf(file.Path(), work);
    return;
  }
  if (errno != EXDEV) FailIo("rename", work, errno);

  // Another file system: a copy beside the target, renamed over it.
  FileReplacement copy(ctx, target, beside);
  std::vector<uint8_t> buf(256 * 1024);
  uint64_t off = 0;
  while (size_t n = file.ReadAt(off, buf.data(), buf.size())) {
    copy.File().Append(buf.data(), n);
    off += n;
  }
  copy.Commit();
  std::string work_path = file.Path();
  file.Close();
  unlink(work_path.c_str());
}

RecordFile BackUpAndOpenWorkFile(Context& ctx, std::string_view users, std::string_view third_step) {
  CopyFile(ctx, users, std::string(kToolDataDir) + "users.old");
  DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreate).Close();
  RecordFile out(DosFile::Open(ctx, "user.dat", DosFile::Mode::kReadWrite), PlayerRecord::kSize);

  Console& con = ctx.con;
  con.GotoXY(38, 1);
  WriteColor(con, "`5Renamed `0Users.Dat `5to `6Users.old");
  PauseMs(ctx.clock, 1000);
  con.GotoXY(38, 1);
  WriteColor(con, "`5Browsing `$Accounts `5in Users.Dat");
  PauseMs(ctx.clock, 1000);
  con.GotoXY(38, 2);
  WriteColor(con, third_step);
  PauseMs(ctx.clock, 1000);
  return out;
}

void WriteSizeLines(Context& ctx, std::string_view old_size, std::string_view new_size) {
  ctx.con.GotoXY(38, 9);
  WriteColorLn(ctx.con, "`3Old `9Users.Dat `3Filesize `5[`$" + std::string(old_size) + "`5]");
  ctx.con.GotoXY(38, 10);
  WriteColorLn(ctx.con, "`3New `9Users.Dat `3Filesize `5[`%" + std::string(new_size) + "`5]");
}

}  // namespace zep
