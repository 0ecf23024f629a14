// The file manager: the game's known files with their sizes and record
// counts, backed up to or restored from the backup directory whole.
#include <array>
#include <string>

#include "backup.h"
#include "console/color.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "files/file_ops.h"
#include "line_input.h"
#include "own_entries.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

struct KnownFile {
  const char* name;
  bool in_data;        // in the data directory, else in the game directory
  uint32_t record_size;  // 0: not a record file
  bool secret = false;   // read by its owner alone: every copy is owner-only
};

constexpr std::array<KnownFile, 16> kKnownFiles = {{
    {"users.dat", true, 3374},   {"ghetto.dat", true, 2656}, {"hack.dat", true, 137},
    {"badboyz.dat", true, 201},  {"words.dat", true, 414},   {"trivia.dat", true, 629},
    {"contest.dat", true, 80},   {"zepmail.dat", true, 0},   {"vault.dat", true, 0},
    {"site.dat", false, 376},    {"mod.dat", false, 873},    {"IBBS.CFG", false, 0},
    {"ROUTE.CFG", false, 0},     {"pass.dat", false, 0, true},     {"redepo.dat", false, 0},
    {"zep.ctl", false, 0},
}};

std::string Where(const CfgSession& s, const KnownFile& f) {
  return f.in_data ? s.DataFile(std::string("\\") + f.name) : std::string(f.name);
}

std::string PadLeft(const std::string& text, size_t width) {
  // The size test comes first because width - text.size() is unsigned and would wrap for a longer
  // text; such text is returned uncut and pushes its row wider.
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}
std::string PadRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

void Draw(CfgSession& s) {
  Console& con = s.con();
  con.ClrScr();
  WriteColorLn(con, "`![`2The File Manager`!]");
  WriteColorLn(con, "`2 File          Where        Size     Records");
  for (const KnownFile& f : kKnownFiles) {
    const std::string path = Where(s, f);
    std::string size = "-", records = "";
    if (FileExists(s.ctx, path)) {
      FileSize fs = FileSizeOf(s.ctx, path);
      size = fs.text;
      // Whole records only, as the division drops a remainder: a badboyz.dat of 402 bytes shows 2,
      // and so does one of 500.
      if (f.record_size != 0) records = FormatThousands(fs.size / f.record_size);
    }
    // The padding is applied before the colour codes are joined on, so each width counts visible
    // characters only.
    WriteColorLn(con, "`# " + PadRight(f.name, 14) + "`3" + PadRight(f.in_data ? "data" : "game", 6) + "`%" +
                          PadLeft(size, 13) + "`$" + PadLeft(records, 12));
  }
  con.GotoXY(1, 21);
  WriteColor(con, "`0B`2ack up all to the backup directory, `0R`2estore from it, `0Esc `2= exit `$:`3 ");
}

void BackUpAll(CfgSession& s) {
  WriteColorLn(s.con(), "");
  auto dir = BackupDir(s);
  if (!dir) return;
  int copied = 0;
  for (const KnownFile& f : kKnownFiles) {
    const std::string path = Where(s, f);
    if (FileExists(s.ctx, path) && CopyWhole(s.ctx, path, JoinName(*dir, f.name), f.secret)) ++copied;
  }
  WriteColor(s.con(), "`2[`%" + std::to_string(copied) + "`2] file(s) copied to `%" + *dir + "`2. ");
  MessagePause(s);
}

void RestoreAll(CfgSession& s) {
  Console& con = s.con();
  WriteColorLn(con, "");
  auto dir = BackupDir(s);
  if (!dir) return;
  WriteColor(con, "`5Copy the backed-up files over the game's [`$N y`5] : `%");
  if (int key = ReadOneKey(con); key != 'Y' && key != 'y') return;
  WriteColorLn(con, "");
  int restored = 0;
  for (const KnownFile& f : kKnownFiles) {
    const std::string backup = JoinName(*dir, f.name);
    if (FileExists(s.ctx, backup) && CopyWhole(s.ctx, backup, Where(s, f), f.secret)) ++restored;
  }
  WriteColor(con, "`2[`%" + std::to_string(restored) + "`2] file(s) restored from `%" + *dir + "`2. ");
  MessagePause(s);
}

}  // namespace

void FileManager(CfgSession& s) {
  for (;;) {
    // Each pass redraws the table, so sizes changed by a restore show at once. The screen is
    // cleared here, which is why both actions pause on their result message first.
    Draw(s);
    switch (ReadKeyFrom(s.con(), "BR\x1b").key) {
      case 'B': BackUpAll(s); break;
      case 'R': RestoreAll(s); break;
      default: return;
    }
  }
}

}  // namespace zep::cfg
