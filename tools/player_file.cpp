#include "player_file.h"

#include <optional>
#include <string>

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
  FileReplacement::MoveOver(ctx, work, target, beside);
}

RecordFile BackUpAndOpenWorkFile(Context& ctx, std::string_view users, std::string_view third_step) {
  const std::string data(kToolDataDir);
  if (std::optional<DosFile> source = DosFile::TryOpen(ctx, users, DosFile::Mode::kRead)) {
    FileReplacement backup(ctx, data + "users.old", data + "users.$$$", TargetKind::kBackup);
    backup.CarryModeOf(*source);
    if (backup.File().AppendFrom(*source, source->Size())) backup.Commit();
  }
  // Created and kept open for the pass (one open instead of a create, a
  // close and an open again): the file's guard lasts until it is moved.
  RecordFile out(DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreateNew), PlayerRecord::kSize);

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
