#include "player_passes.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "block_writer.h"
#include "console/color.h"
#include "console/keyboard.h"
#include "console/progress.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "files/record_file.h"
#include "passed_pages.h"
#include "records/fields.h"
#include "records/player_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

// Player records the score reset moves at a time: about 4 MB.
constexpr size_t kResetBlock = 1243;

// Resets every whole record of in into work, with a line for each live
// player; the count of live players (32-bit: every account of a large
// board is counted). The records are reset where they lie in a block read
// whole, which is then written whole while the next one is read: each
// byte is moved once each way, in few calls.
uint32_t ResetRecords(Console& con, DosFile& in, DosFile& work) {
  uint32_t done = 0;
  const uint64_t n = in.Size() / PlayerRecord::kSize;
  PassedPages passed(in);
  BlockWriter writer(work, kResetBlock * PlayerRecord::kSize, n * PlayerRecord::kSize);
  ProgressLine progress(con, "records", n);  // in place of a pause per player
  for (uint64_t k = 0; k < n;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kResetBlock, n - k)) * PlayerRecord::kSize;
    uint8_t* block = writer.Next();
    const size_t held = in.ReadAt(k * PlayerRecord::kSize, block, want) / PlayerRecord::kSize;
    progress.Lift();
    for (size_t i = 0; i < held; ++i) {
      const std::span<uint8_t, PlayerRecord::kSize> rec(block + i * PlayerRecord::kSize, PlayerRecord::kSize);
      if (GetU8(rec.data(), PlayerRecord::kActive) != 0) {
        ++done;
        WriteColorLn(con, "`2Resetting`% " + GetString(rec.data(), PlayerRecord::kName, 30));
      }
      PlayerRecord::ResetScoresOf(rec);
    }
    progress.Advance(held);  // once a block
    writer.Put(held * PlayerRecord::kSize);
    passed.Drop(k * PlayerRecord::kSize, want);  // while the block is written
    if (held * PlayerRecord::kSize < want) break;  // the file ended early: what it held is kept
    k += held;
  }
  writer.Finish();
  progress.Lift();
  return done;
}

}  // namespace

void ResetScores(CfgSession& s) {
  Console& con = s.con();
  const std::string users = s.DataFile("\\users.dat");
  auto opened = DosFile::TryOpen(s.ctx, users, DosFile::Mode::kRead);
  if (!opened) {
    con.ClrScr();
    WriteColorLn(con, "");
    WriteColorLn(con, "`@Error! could not access file:`! " + users);
    MessagePause(s);
    return;
  }
  DosFile in = std::move(*opened);
  con.ClrScr();
  WriteColor(con, "`%RESETTING SCORES & POINTS PLEASE HOLD ON..  ");
  PauseMs(s.ctx.clock, 1000);
  WriteColorLn(con, "");

  FileReplacement out(s.ctx, users, s.DataFile("\\users.$$$"));
  const uint32_t done = ResetRecords(con, in, out.File());
  in.Close();
  out.Commit();

  con.ClrScr();
  const std::string vault = s.DataFile("\\vault.dat");
  if (FileExists(s.ctx, vault)) DeleteOrFail(s.ctx, vault);
  WriteColorLn(con, "");
  WriteColorLn(con, "`0Resetting points and turns in the depot");
  WriteColorLn(con, "");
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
