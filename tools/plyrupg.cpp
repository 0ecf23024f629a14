// plyrupg: converts a player file of legacy 3198-byte records into current
// 3374-byte records; records that are not live accounts are dropped. The old
// file is kept as users.old and the game's lounge.dat is deleted.
#include <array>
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

int Plyrupg(Context& ctx) {
  RequireGameDirectory(ctx, "plyrupg");
  const std::string users = DataFileName("users.dat");
  Console& con = ctx.con;
  FileSize old_size = FileSizeOf(ctx, users);
  uint32_t upgraded = 0;  // 32-bit: large boards are counted right
  if (!HasPlayerFile(ctx, users)) NoPlayersYet("plyrupg");
  {
    // A file of whole current records that is no whole number of legacy ones
    // was upgraded already: cutting it into legacy records would tear every
    // account apart.
    const uint64_t size = DosFile::Open(ctx, users, DosFile::Mode::kRead).Size();
    if (size != 0 && size % PlayerRecord::kSize == 0 && size % PlayerRecord::kLegacySize != 0) {
      WriteColorLn(con, "`4Users.dat is already upgraded (current record size): nothing was changed.");
      return 0;
    }
  }

  con.ClrScr();
  WriteColorLn(con, "`9Upgrading Your Users Datafile..");
  WriteColor(con, "`%Opening up `$Users.dat");
  PauseMs(ctx.clock, 1200);

  PassFiles files = BackUpAndOpenWorkFile(ctx, users, "`#Packing and updating file... ");

  RecordFile in(DosFile::Open(ctx, users, DosFile::Mode::kRead), PlayerRecord::kLegacySize);
  const uint64_t n = in.Count();
  std::array<uint8_t, PlayerRecord::kLegacySize> legacy;
  for (uint64_t j = 0; j < n; ++j) {
    con.GotoXY(73, 2);
    WriteColor(con, "`@" + std::to_string(uint64_t{j} * 100 / n) + "`%%");
    if (!in.Read(j, legacy)) break;  // the file shrank under us: keep what was read
    if (legacy[PlayerRecord::kActive] == 1) {
      ++upgraded;
      files.out.Append(PlayerRecord::FromLegacy(legacy).span());
    }
  }
  files.out.File().Close();
  in.File().Close();
  FinishPass(ctx, files, users);

  con.GotoXY(73, 2);
  WriteColor(con, "`@100`%%");
  con.GotoXY(73, 3);
  WriteColor(con, "`$Done! ");
  PauseMs(ctx.clock, 500);
  con.GotoXY(38, 6);
  WriteColor(con, "`!Life should be this easy ;-) ");

  WriteSizeLines(ctx, old_size.text, FileSizeOf(ctx, users).text);
  con.GotoXY(38, 11);
  WriteColorLn(con, "`5[`2" + std::to_string(upgraded) + "`5] profile(s) upgraded. ");

  DeleteIfExists(ctx, DataFileName("lounge.dat"));
  return 0;
}

}  // namespace zep
