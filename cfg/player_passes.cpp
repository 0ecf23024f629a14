/*
 * Rewrites the player file record by record, either clearing the scores or clearing the on-line
 * marks. Each pass reads the old file in order, changes the record in one reused buffer and
 * appends it to a replacement, so record numbers stay the same. The old file is closed and the
 * replacement committed only after the loop; the reset touches the vault and the depot after that.
 */
#include "player_passes.h"

#include <cstdint>
#include <string>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/progress.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/record_file.h"
#include "records/player_record.h"
#include "shared_steps.h"

namespace zep::cfg {

void ResetScores(CfgSession& s) {
  Console& con = s.con();
  const std::string users = s.DataFile("\\users.dat");
  // Tried before anything else, so that a missing player file leaves the vault and the depot
  // alone.
  auto opened = DosFile::TryOpen(s.ctx, users, DosFile::Mode::kRead);
  if (!opened) {
    con.ClrScr();
    WriteColorLn(con, "");
    WriteColorLn(con, "`@Error! could not access file:`! " + users);
    MessagePause(s);
    return;
  }
  RecordFile in(std::move(*opened), PlayerRecord::kSize);
  con.ClrScr();
  WriteColor(con, "`%RESETTING SCORES & POINTS PLEASE HOLD ON..  ");
  PauseMs(s.ctx.clock, 1000);
  WriteColorLn(con, "");
  uint32_t done = 0;  // 32-bit: every account of a large board is counted

  FileReplacement out(s.ctx, users, s.DataFile("\\users.$$$"));
  PlayerRecord rec;
  const uint32_t n = in.Count();
  ProgressLine progress(con, "records", n);  // in place of a pause per player
  for (uint32_t k = 0; k < n && in.Read(k, rec.span()); ++k) {
    if (rec.Active() != 0) {
      ++done;
      progress.Lift();
      WriteColorLn(con, "`2Resetting`% " + rec.Name());
    }
    // Inactive records are reset too; only the count and the list of names are limited to active
    // ones.
    rec.ResetScores();
    out.File().Append(rec.data(), PlayerRecord::kSize);
    progress.Step();
  }
  progress.Lift();
  in.File().Close();
  out.Commit();

  con.ClrScr();
  const std::string vault = s.DataFile("\\vault.dat");
  // The vault goes only after the new player file is in place, so a failure before that point
  // leaves the vault.
  if (FileExists(s.ctx, vault)) DeleteOrFail(s.ctx, vault);
  WriteColorLn(con, "");
  WriteColorLn(con, "`0Resetting points and turns in the depot");
  WriteColorLn(con, "");
  // Opening to create and closing at once leaves an empty file, whether or not there was one.
  DosFile::Open(s.ctx, "redepo.dat", DosFile::Mode::kCreate).Close();
  WriteColor(con, "`2[`%" + std::to_string(done) + "`2] Users Done, reset complete. ");
  MessagePause(s);
}

void FixOnNow(CfgSession& s) {
  Console& con = s.con();
  con.ClrScr();
  const std::string users = s.DataFile("\\users.dat");
  auto opened = DosFile::TryOpen(s.ctx, users, DosFile::Mode::kRead);
  if (!opened) {
    con.ClrScr();
    WriteColorLn(con, "");
    WriteColorLn(con, "");
    WriteColor(con, "`4Data file Corrupt");
    PauseMs(s.ctx.clock, 1000);
    return;
  }
  RecordFile in(std::move(*opened), PlayerRecord::kSize);
  uint32_t fixed = 0;
  con.ClrScr();
  WriteColor(con, "`9Opening up `4Users.Dat`0...");
  PauseMs(s.ctx.clock, 500);
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  WriteColor(con, "`9Checking `#On Now `9Status... ");
  WriteColorLn(con, "");
  WriteColorLn(con, "");

  FileReplacement out(s.ctx, users, s.DataFile("\\users.$$$"));
  PlayerRecord rec;
  const uint32_t n = in.Count();
  for (uint32_t k = 0; k < n; ++k) {
    // A record that cannot be read leaves users.dat as it was; the work
    // file goes with the replacement.
    if (!in.Read(k, rec.span())) return;
    if (rec.Active() != 0) WriteColor(con, "`9.");
    if (rec.OnNow() > 0) {
      // The mark is cleared on inactive records as well, so this count can exceed the number of
      // dots.
      ++fixed;
      rec.ClearOnNow();
    }
    out.File().Append(rec.data(), PlayerRecord::kSize);
  }
  in.File().Close();
  out.Commit();

  WriteColorLn(con, "");
  WriteColor(con, "`9[`$" + std::to_string(fixed) + "`9] account(s) Fixed. ");
  ErrorPause(s);
}

}  // namespace zep::cfg
