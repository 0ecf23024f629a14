#include "npcgen.h"

#include <random>

#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "files/game_dir.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/open_file.h"
#include "files/record_file.h"
#include "files/shared_file.h"
#include "files/text_file.h"
#include "host/context.h"
#include "host/exit.h"
#include "host/work_files.h"

namespace zep {
namespace {

constexpr int kFileNotFound = 2;
constexpr int kListTooShort = 1;

struct Lists {
  std::vector<std::string> names, weapons, phrases;
};

// A missing list: its message, naming where it was looked for, and the end
// of the program.
[[noreturn]] void MissingList(Context& ctx, const std::string& file) {
  ctx.con.ClrScr();
  WriteColorLn(ctx.con, "`2The [`%" + file + "`2] file is missing, check the \\docs");
  WriteColorLn(ctx.con, "`2directory of the game for a copy. npcgen looks for it as");
  // Paths as they stand: a backtick in them is no colour code.
  for (const std::string& place : SharedFilePlaces(ctx, file)) {
    WriteColor(ctx.con, "`%");
    ctx.con.WriteLn(place);
  }
  WriteColorLn(ctx.con, "`2put a copy in one of them, or ask the game's author for a new copy.");
  EndProgram(kFileNotFound);
}

// The board's own list in the game directory, else the one the package
// installed.
std::vector<std::string> LoadList(Context& ctx, const std::string& file, size_t lines,
                                  size_t max_len, size_t needed) {
  const std::optional<std::string> found = FindSharedFile(ctx, file);
  if (!found) MissingList(ctx, file);
  std::vector<std::string> list = ReadTextLines(ctx, *found, lines, max_len);
  if (list.size() < needed) {
    // Too few lines would give gangsters without a name, weapon or phrase.
    ctx.con.ClrScr();
    WriteColorLn(ctx.con, "`2The [`%" + file + "`2] file holds only " +
                              std::to_string(list.size()) + " of the " + std::to_string(needed) +
                              " lines needed; nothing was generated.");
    EndProgram(kListTooShort);
  }
  return list;
}

}  // namespace

int NpcgenWith(Context& ctx, const NpcDraw& draw) {
  RequireGameDirectory(ctx, "npcgen");
  Console& con = ctx.con;
  const std::string ghetto_name = DataFileName("ghetto.dat");
  // A work file a killed run left (a run still going keeps its own).
  RemoveStaleWorkFiles(DirOf(HostPath(ctx, DataFileName("ghetto.$$$"))),
                       [](std::string_view n) { return n == "ghetto.$$$"; });
  if (!FileExists(ctx, ghetto_name)) DosFile::Open(ctx, ghetto_name, DosFile::Mode::kCreate).Close();

  Lists lists;
  lists.names = LoadList(ctx, "names.txt", kNpcCount, 35, kNpcCount);
  lists.weapons = LoadList(ctx, "weapons.txt", kListEntries, 45, kPicks);
  lists.phrases = LoadList(ctx, "phrases.txt", kListEntries, 60, kPicks);

  HideCursor(con);
  // The new gangsters are built beside ghetto.dat and renamed over it once
  // all of them are written: a run cut short (a kill, a full disk) leaves
  // the old file whole.
  FileReplacement ghetto(ctx, ghetto_name, DataFileName("ghetto.$$$"));

  con.ClrScr();
  con.GotoXY(1, 1);
  con.SetBackground(1);
  con.SetForeground(15);
  WriteColor(con, "`%  Creating Vavad for the Ghetto  ");
  con.SetBackground(0);

  for (int j = 1; j <= kNpcCount; ++j) {
    const std::string& name = lists.names[static_cast<size_t>(j - 1)];
    con.GotoXY(2, 4);
    con.ClrEol();
    NpcDice dice{};
    dice.level = draw(1, 3);
    dice.power = draw(1000, 1299);
    dice.pick = draw(1, kPicks);
    WriteColor(con, "`2Gangster # [`%" + std::to_string(j) + "`2]`3 " + StripColorCodes(name) + " ");
    dice.gold = draw(30000, 49999);
    WriteColor(con, "`2with [`$" + FormatThousandsReal(dice.gold) + "`2] gold and ");
    dice.stones = draw(10, 33);
    WriteColorLn(con, "`2[`%" + std::to_string(dice.stones) + "`2] stones. ");
    con.GotoXY(2, 4);  // the line stays current with the count: no pause per gangster

    const auto pick = static_cast<size_t>(dice.pick - 1);
    GangsterRecord rec = MakeNpcRecord(j, name, lists.weapons[pick], lists.phrases[pick], dice);
    ghetto.File().Append(rec.data(), GangsterRecord::kSize);
  }

  con.WriteLn();
  con.Write("\a\a");
  WriteColor(con, "`%Done!");
  ghetto.Commit();

  con.ClrScr();
  ShowCursor(con);
  con.SetForeground(15);
  con.WriteLn("Done, use the \"player editor\" in ZEPCFG.EXE to edit your NPC's.");
  PauseMs(ctx.clock, 500);
  return 0;
}

int NpcgenSeeded(Context& ctx, uint32_t seed) {
  std::mt19937 gen(seed);
  return NpcgenWith(ctx, [&gen](int32_t lo, int32_t hi) {
    return std::uniform_int_distribution<int32_t>(lo, hi)(gen);
  });
}

int Npcgen(Context& ctx) {
  std::random_device rd;
  return NpcgenSeeded(ctx, rd());
}

}  // namespace zep
