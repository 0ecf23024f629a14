// onnowfix: runs the pack tool when it finds it, then clears the on-line
// mark of every player users.dat still shows as on line and deletes the
// player's newp.<n> and newf.<n>.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "console/color.h"
#include "console/keyboard.h"
#include "files/game_dir.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/record_file.h"
#include "files/runner.h"
#include "file_deletion.h"
#include "host/context.h"
#include "host/exit.h"
#include "player_file.h"
#include "player_tools.h"
#include "records/player_record.h"

namespace zep {
namespace {

// "dremmick.exe" in the current directory (or the program "dremmick"), else
// beside onnowfix's own program file: the tools are installed together.
std::string FindPackTool(Context& ctx) {
  ProgramLookup here = LookUpProgram(ctx, ".\\dremmick.exe");
  if (here.kind == kProgramExecutable) return here.path;
  if (ctx.program_dir.empty()) return {};
  ProgramLookup beside = LookUpProgram(ctx, ctx.program_dir + "/dremmick.exe");
  return beside.kind == kProgramExecutable ? beside.path : std::string();
}

void Repair(Context& ctx) {
  Console& con = ctx.con;
  const std::string data(kDataDir);
  con.ClrScr();
  auto opened = DosFile::TryOpen(ctx, data + "users.dat", DosFile::Mode::kRead);
  if (!opened) {
    con.ClrScr();
    WriteColorLn(con, "");
    WriteColorLn(con, "");
    WriteColor(con, "`4Data file Corrupt or misssing ");
    PauseMs(ctx.clock, 1500);
    return;
  }
  RecordFile in(std::move(*opened), PlayerRecord::kSize);

  uint32_t fixed = 0;  // 32-bit: large boards are counted right
  con.ClrScr();
  WriteColor(con, "`9Opening up `!Users.Dat`0...");
  PauseMs(ctx.clock, 500);
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  WriteColor(con, "`9Checking `%On `9Now `9Status... ");
  WriteColorLn(con, "");
  WriteColorLn(con, "");

  FileReplacement out(ctx, data + "users.dat", data + "users.$$$");
  const uint64_t n = in.Count();
  // users.$$$ is made a copy of the whole records inside the kernel, on a
  // thread of its own, while the pass reads every record and notes the ones
  // to repair and their per-player files; then only the repaired records
  // are written into it, while the per-player files are deleted beside. It
  // is moved over users.dat in one rename once it is complete.
  bool copied = false;
  std::exception_ptr copy_failed;
  std::jthread copy([&] {
    try {
      copied = out.File().AppendFrom(in.File(), n * PlayerRecord::kSize);
    } catch (...) {
      copy_failed = std::current_exception();
    }
  });
  std::vector<uint64_t> repair;
  // The per-player files are handed to the deletion a batch at a time, so
  // that most of them are gone by the time users.$$$ is on the disk; each
  // batch after the first reads the directory once more, as the deletions
  // changed it: a few reads, whatever the size of the board.
  FileDeletion deletion(ctx);
  std::vector<std::string> player_files;
  const uint64_t batch = std::max<uint64_t>(n / 16, 1024);
  PlayerRecord rec;
  bool read_all = true;
  for (uint64_t j = 0; j < n; ++j) {
    if (!in.Read(j, rec.span())) {
      read_all = false;
      break;
    }
    if (rec.Active() != 0) WriteColor(con, "`%.");
    if (rec.OnNow() > 0) {
      ++fixed;
      repair.push_back(j);
      const std::string number = std::to_string(rec.PlayerNo());
      for (const char* prefix : {"newp.", "newf."}) player_files.push_back(data + prefix + number);
    }
    if ((j + 1) % batch == 0) {
      deletion.Add(player_files);
      player_files.clear();
    }
  }
  deletion.Add(player_files);
  copy.join();
  if (copy_failed) std::rethrow_exception(copy_failed);
  if (!read_all || !copied) return;  // users.dat stays as it was
  for (uint64_t j : repair) {
    // One record read, not a block ahead: the repaired records lie far apart.
    if (in.File().ReadAt(j * PlayerRecord::kSize, rec.data(), rec.bytes.size()) != rec.bytes.size()) return;
    rec.RepairOnNow();
    out.File().WriteAt(j * PlayerRecord::kSize, rec.data(), rec.bytes.size());
  }
  // To the disk while the deletions go on; the commit's own sync then finds
  // nothing left to write.
  out.File().Sync();
  deletion.Wait();
  in.File().Close();
  out.Commit();

  WriteColorLn(con, "");
  WriteColor(con, "`5[`$" + std::to_string(fixed) + "`5] `9account(s) fixed, `%users`9 database updated.  ");
  PauseMs(ctx.clock, 1200);
}

}  // namespace

int Onnowfix(Context& ctx) {
  RequireGameDirectory(ctx, "onnowfix");
  ctx.con.SetBackground(0);
  std::string pack = FindPackTool(ctx);
  if (!pack.empty()) {
    // The pack's result is looked at: after a pack that failed (its own
    // line says why) users.dat is the file the pack could not finish with,
    // and the repair does not go on as if it were packed.
    const uint16_t result = RunProgram(ctx, pack, "", kSwapAll, kAlwaysSwap, true);
    if (result != 0) {
      const int low = result & 0xFF;
      const bool signalled = (result & 0xFF00) == 0x0100;
      const std::string how = result <= 0xFF ? "ended with exit code " + std::to_string(result)
                              : signalled    ? "was ended by signal " + std::to_string(low)
                                             : "could not be run (result " + std::to_string(result) + ")";
      throw ProgramExit{signalled ? 128 + low : (low != 0 ? low : 1),
                        "onnowfix: the pack tool \"" + pack + "\" " + how + "; users.dat is not repaired"};
    }
  }
  ctx.con.ClrScr();
  Repair(ctx);
  return 0;
}

}  // namespace zep
