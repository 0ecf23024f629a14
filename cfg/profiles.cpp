#include "own_entries.h"

#include <optional>
#include <string>
#include <string_view>

#include "console/color.h"
#include "console/edit_line.h"
#include "console/keyboard.h"
#include "console/text.h"
#include "current_file.h"
#include "files/dos_file.h"
#include "line_input.h"
#include "records/player_record.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

constexpr size_t kRec = PlayerRecord::kSize;

// users.dat open for reading, one record at a time: the file under the
// name now (the game or onnowfix may have replaced it between two keys).
class Players {
 public:
  static std::optional<Players> Open(CfgSession& s) {
    auto file = DosFile::TryOpen(s.ctx, s.DataFile("\\users.dat"), DosFile::Mode::kRead);
    if (!file) return std::nullopt;
    return Players(CurrentFile(s.ctx, std::move(*file), DosFile::Mode::kRead));
  }
  uint32_t Count() { return static_cast<uint32_t>(File().Size() / kRec); }
  bool Read(uint32_t k, PlayerRecord& rec) {
    return File().ReadAt(uint64_t{k} * kRec, rec.data(), kRec) == kRec;
  }
  DosFile& File() { return file_.File(); }

 private:
  explicit Players(CurrentFile file) : file_(std::move(file)) {}
  CurrentFile file_;
};

void NoPlayerFile(CfgSession& s) {
  s.con().ClrScr();
  WriteColorLn(s.con(), "");
  WriteColorLn(s.con(), "`@Error! could not access file:`! " + s.DataFile("\\users.dat"));
  MessagePause(s);
}

void NoProfiles(CfgSession& s) {
  s.con().ClrScr();
  WriteColorLn(s.con(), "");
  WriteColor(s.con(), "`2There are no profiles in `%users.dat`2. ");
  MessagePause(s);
}

std::string YesNo(uint8_t v) { return v != 0 ? "Yes" : "No"; }

void ShowProfile(CfgSession& s, uint32_t current, uint32_t last, const PlayerRecord& rec) {
  Console& con = s.con();
  con.ClrScr();
  WriteColorLn(con, "`![`2The Player Profilez`!]     `3[`$" + std::to_string(current) + "`%-`$" +
                        std::to_string(last) + "`3]");
  WriteColorLn(con, "");
  WriteColorLn(con, "`2Name`0:`#" + rec.Name());
  WriteColorLn(con, "");
  WriteColorLn(con, "`2Player Number`0:`#" + std::to_string(rec.PlayerNo()));
  WriteColorLn(con, "");
  WriteColorLn(con, "`2Active`0:`#" + YesNo(rec.Active()));
  WriteColorLn(con, "");
  WriteColorLn(con, "`2On Line`0:`#" + YesNo(rec.OnNow()));
  WriteColorLn(con, "");
  WriteColorLn(con, "`2Options`3: `0E`2dit, `0N`2ext, `0P`2rev,`0 F`2irst, `0L`2ast, `0J`2ump,");
  WriteColorLn(con, "         `0Esc `2= exit`3:");
  WriteColorLn(con, "");
  WriteColor(con, "`2You wish to ? `$ :`3 ");
}

// The jump prompt: the new current index.
uint32_t Jump(CfgSession& s, uint32_t current, uint32_t last) {
  Console& con = s.con();
  WriteColorLn(con, "");
  WriteColor(con, "`2Enter Account Number To jump to(`00 - " + std::to_string(last) + "`2) : ");
  std::string text;
  {
    const KeyWaitEndsPutOff reading(con);  // a jump only moves: no run lock for its keys
    EditLine(s.ctx, text, 6, 15, 1, 0, 0, false, true, false, true, true, "");
    DropScanCode(con);
  }
  if (TrimChar(text, ' ').empty()) return current;
  const int32_t n = StrToLong(TrimChar(text, ' '));
  if (n < 0 || static_cast<uint32_t>(n) > last) {
    WriteColor(con, n < 0 ? "`@Number too low " : "`@Number too high ");
    PauseMs(s.ctx.clock, 1000);
    return 0;
  }
  return static_cast<uint32_t>(n);
}

bool AskYes(CfgSession& s, const std::string& prompt) {
  WriteColor(s.con(), prompt);
  int key = ReadOneKey(s.con());
  WriteColorLn(s.con(), "");
  // Any key other than N counts as yes, Enter included.
  return key != 'N' && key != 'n';
}

// Writes one record over record k of users.dat: the whole file is copied to
// users.$$$ inside the kernel, the record written into the copy, and the
// copy renamed over users.dat.
void SaveProfile(CfgSession& s, Players& players, uint32_t k, const PlayerRecord& rec) {
  FileReplacement out(s.ctx, s.DataFile("\\users.dat"), s.DataFile("\\users.$$$"));
  const uint64_t size = players.File().Size();
  // The full size is copied, so the other records and any bytes behind the last whole one are
  // kept.
  out.File().AppendFrom(players.File(), size);
  out.File().WriteAt(uint64_t{k} * kRec, rec.data(), kRec);
  out.Commit();
}

// The edit of the shown record; true when it was saved.
bool EditProfile(CfgSession& s, Players& players, uint32_t k, PlayerRecord rec) {
  Console& con = s.con();
  WriteColorLn(con, "");
  WriteColorLn(con, "");
  WriteColorLn(con, "`2Enter The New `5Name`2: ");
  std::string name;
  EditLine(s.ctx, name, 30, 15, 1, 0, 0, false, true, false, false, true, rec.Name());
  DropScanCode(con);
  // A blank entry keeps the old name.
  if (!TrimChar(name, ' ').empty()) rec.SetName(name);
  // The capital letter shows the present state, which a key other than Y or N keeps.
  WriteColor(con, std::string("`2Live account [`%") + (rec.Active() != 0 ? "Y n" : "N y") + "`2] : ");
  int key = ReadOneKey(con);
  WriteColorLn(con, "");
  // An active record may hold a value other than 1; Y leaves it as it is.
  if ((key == 'Y' || key == 'y') && rec.Active() == 0) rec.SetActive(1);
  if (key == 'N' || key == 'n') rec.SetActive(0);
  // Asked only when the mark is set.
  if (rec.OnNow() != 0 && AskYes(s, "`2Clear the on line mark [`%Y n`2] : ")) rec.ClearOnNow();
  if (!AskYes(s, "`2Save this profile [`%Y n`2] : ")) return false;
  SaveProfile(s, players, k, rec);
  return true;
}

}  // namespace

void EditProfiles(CfgSession& s) {
  auto players = Players::Open(s);
  if (!players) return NoPlayerFile(s);
  uint32_t count = players->Count();
  if (count == 0) return NoProfiles(s);
  uint32_t current = 0;
  PlayerRecord rec;
  for (;;) {
    // The shown record is read again after every key: what is on screen is
    // what the file holds.
    count = players->Count();
    if (current >= count) current = 0;
    if (count == 0 || !players->Read(current, rec)) {
      s.con().EndKeyWait();  // after a moving key: the lock again before the menu goes on
      return count == 0 ? NoProfiles(s) : NoPlayerFile(s);
    }
    const uint32_t last = count - 1;
    ShowProfile(s, current, last, rec);
    // A moving key only reads and shows: no run lock for it (zepcfg leaves
    // the lock while it waits for a key). Every other key takes it first.
    int key = s.con().ReadKeyEndingLater();
    if (key == 0) {
      int scan = s.con().ReadKeyEndingLater();
      if (scan == scan::kDown || scan == scan::kPgDn) key = 'N';
      else if (scan == scan::kUp || scan == scan::kPgUp) key = 'P';
      else if (scan == scan::kHome) key = 'F';
      else if (scan == scan::kEnd) key = 'L';
      else continue;
    }
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (std::string_view("NPFLJ\r").find(static_cast<char>(key)) == std::string_view::npos) s.con().EndKeyWait();
    switch (key) {
      case 'N':
      case '\r': current = current == last ? 0 : current + 1; break;
      case 'P': current = current == 0 ? 0 : current - 1; break;
      case 'F': current = 0; break;
      case 'L': current = last; break;
      case 'J': current = Jump(s, current, last); break;
      case 'E':
        if (EditProfile(s, *players, current, rec)) {
          players = Players::Open(s);
          if (!players) return NoPlayerFile(s);
        }
        break;
      case 27: return;
      default: break;
    }
  }
}

void ListProfiles(CfgSession& s) {
  constexpr uint32_t kPerPage = 18;
  auto players = Players::Open(s);
  if (!players) return NoPlayerFile(s);
  const uint32_t count = players->Count();
  if (count == 0) return NoProfiles(s);
  // Rounds up: 18 accounts give 35 / 18 = 1 page, 19 give 36 / 18 = 2.
  const uint32_t pages = (count + kPerPage - 1) / kPerPage;
  uint32_t page = 0;
  Console& con = s.con();
  PlayerRecord rec;
  for (;;) {
    const uint32_t first = page * kPerPage;
    // With 19 accounts page 1 runs from 18 up to min(19, 36) = 19, which is one row.
    const uint32_t end = std::min(count, first + kPerPage);
    con.ClrScr();
    WriteColorLn(con, "`![`2The Player List`!]     `3[`$" + std::to_string(first) + "`%-`$" +
                          std::to_string(end - 1) + "`3] of `$" + std::to_string(count) + " `3accounts");
    WriteColorLn(con, "");
    WriteColorLn(con, "`2 Index  Name                            Live  On line");
    for (uint32_t k = first; k < end; ++k) {
      if (!players->Read(k, rec)) break;
      std::string index = std::to_string(k);
      // Colour codes take no room on screen, so they go before the length is measured.
      std::string name = StripColorCodes(rec.Name());
      // The min keeps the padding from going below zero, which in size_t would ask for a giant
      // string; a name over 32 characters gets none and pushes the later columns right.
      WriteColorLn(con, "`$" + std::string(6 - std::min<size_t>(6, index.size()), ' ') + index + "  `#" + name +
                            std::string(32 - std::min<size_t>(32, name.size()), ' ') + "`%" + YesNo(rec.Active()) +
                            std::string(rec.Active() ? 3 : 4, ' ') + YesNo(rec.OnNow()));
    }
    con.GotoXY(1, 23);
    WriteColor(con, "`0N`2ext page, `0P`2rev, `0F`2irst, `0L`2ast, `0Esc `2= exit `3[`$" + std::to_string(page + 1) +
                        "`%/`$" + std::to_string(pages) + "`3] `$:`3 ");
    int key = con.ReadKey();
    if (key == 0) {
      int scan = con.ReadKey();
      if (scan == scan::kPgDn || scan == scan::kDown) key = 'N';
      else if (scan == scan::kPgUp || scan == scan::kUp) key = 'P';
      else if (scan == scan::kHome) key = 'F';
      else if (scan == scan::kEnd) key = 'L';
    }
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    switch (key) {
      case 'N':
      case '\r':
      // Unlike in the editor, next stays on the last page.
      case ' ': page = page + 1 < pages ? page + 1 : page; break;
      case 'P': page = page > 0 ? page - 1 : 0; break;
      case 'F': page = 0; break;
      case 'L': page = pages - 1; break;
      case 27: return;
      default: break;
    }
  }
}

}  // namespace zep::cfg
