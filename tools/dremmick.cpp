// dremmick: packs the player file. Every record that is not a live account
// (Active exactly 1) is dropped; the old file is kept as users.old and the
// game's lounge.dat is deleted.
#include <cstdint>
#include <string>

#include "console/color.h"
#include "console/keyboard.h"
#include "files/game_dir.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/record_file.h"
#include "host/context.h"
#include "player_file.h"
#include "player_tools.h"
#include "records/player_record.h"

namespace zep {

int Dremmick(Context& ctx) {
  RequireGameDirectory(ctx, "dremmick");
  const std::string users = DataFileName("users.dat");
  Console& con = ctx.con;
  FileSize old_size = FileSizeOf(ctx, users);
  // 32-bit counters: a board with more than 32,767 accounts is counted right.
  uint32_t bums = 0, kept = 0;
  if (!HasPlayerFile(ctx, users)) NoPlayersYet("dremmick");

  HideCursor(con);
  con.ClrScr();
  WriteColorLn(con, "`9Dremmick 0.1");
  WriteColor(con, "`%Opening up your `$Users.dat");
  PauseMs(ctx.clock, 1000);

  PassFiles files = BackUpAndOpenWorkFile(ctx, users, "`#Removing `$crap `#and packing file... ");

  RecordFile in(DosFile::Open(ctx, users, DosFile::Mode::kRead), PlayerRecord::kSize);
  const uint64_t n = in.Count();
  PlayerRecord rec;
  for (uint64_t j = 0; j < n; ++j) {
    con.GotoXY(73, 2);
    WriteColor(con, "`@" + std::to_string(Percent(j, n)) + "`%%");
    if (!in.Read(j, rec.span())) break;  // the file shrank under us: keep what was read
    if (rec.Active() == 0) ++bums;
    con.GotoXY(38, 3);
    WriteColor(con, "`2Bum Accounts [`!" + std::to_string(bums) + "`2]");
    if (rec.Active() == 1) {
      ++kept;
      files.out.Append(rec.span());
    }
  }
  files.out.File().Close();
  in.File().Close();
  FinishPass(ctx, files, users);

  con.GotoXY(73, 2);
  WriteColor(con, "`@100`%%");
  con.GotoXY(38, 4);
  WriteColor(con, "`$All Done! ");
  PauseMs(ctx.clock, 500);
  con.GotoXY(38, 6);
  WriteColor(con, "`!Life should be this easy ;-) ");

  WriteSizeLines(ctx, old_size.text, FileSizeOf(ctx, users).text);
  con.GotoXY(38, 11);
  WriteColorLn(con, "`5[`#" + std::to_string(kept) + "`5] profile(s) Buffed.");
  con.GotoXY(38, 12);
  if (bums != 0)
    WriteColor(con, "`2[`$" + std::to_string(bums) + "`2] bum account(s) removed.");
  else
    WriteColor(con, "`2[`$Zero`2] Accounts removed.");

  DeleteIfExists(ctx, DataFileName("lounge.dat"));
  ShowCursor(con);
  return 0;
}

}  // namespace zep
