#include "main_menu.h"

#include "config_menu.h"
#include "console/color.h"
#include "console/keyboard.h"
#include "editors.h"
#include "files/file_ops.h"
#include "own_entries.h"
#include "player_passes.h"
#include "shared_steps.h"
#include "zep_ctl.h"

namespace zep::cfg {

// The order is fixed: label k - 1 belongs to case k of RunEntry and stands on row k + 1. A label
// moved here needs its case moved too.
const std::array<std::string_view, kMenuEntries> kMenuLabels = {
    "Config Menu",
    "Del Old Mail",
    "Edit Sites",
    "Trivia Editor",
    "Reset Scores",
    "Scrambled Word Editor",
    "Edit Profiles",
    "Create New League",
    "List Profiles",
    "Fix On_Now Stat",
    "Edit Hacker Sites",
    "List/Edit Vault Accts",
    "Edit/Make NPC's [the joint]",
    "Edit Voter Database",
    "The IGM Manager",
    "Player Editor [VavAd]",
    "Magazine Stand Setup",
    "Setup A Contest",
    "The File Manager",
};

namespace {

// The high four bits are the background and the low four the text colour, so 0x1F is 15 on 1.
constexpr uint8_t kGreenOnBlack = 0x02;
constexpr uint8_t kWhiteOnBlue = 0x1F;

void DrawEntry(Console& con, int k, uint8_t attr) {
  con.SetAttr(attr);
  con.GotoXY(2, k + 1);
  con.Write(kMenuLabels[static_cast<size_t>(k - 1)]);
}

void DrawAll(CfgSession& s) {
  Console& con = s.con();
  con.SetBackground(0);
  con.ClrScr();
  for (int k = 1; k <= kMenuEntries; ++k) DrawEntry(con, k, kGreenOnBlack);
}

// Paints the highlight but does not take away an earlier one; the key loop does that before it
// changes the selection.
void DrawFrame(CfgSession& s, int selected) {
  Console& con = s.con();
  con.SetBackground(1);
  con.GotoXY(30, 1);
  WriteColor(con, "`%ZUZAZOD & IVIVU [`!1.0`%] CONFIG`4+");
  con.SetBackground(0);
  con.GotoXY(3, 23);
  StatusLine(s);
  con.GotoXY(38, 10);
  WriteColor(con, "`#\x12 `8to Move `%enter `8to select `$Esc `8to exit");
  DrawEntry(con, selected, kWhiteOnBlue);
}

// One key: Y or y (anything else, an extended key included, is no).
bool ReadYes(Console& con) {
  int key = con.ReadKey();
  // The scan code is read as well, or the next read would take it for a key of its own.
  if (key == 0) {
    con.ReadKey();
    return false;
  }
  return key == 'Y' || key == 'y';
}

void RunEntry(CfgSession& s, int entry) {
  switch (entry) {
    case 1: ConfigMenu(s); break;
    case 2: DeleteMailDialogue(s); break;
    case 3: EditSites(s); break;
    case 4: EditTrivia(s); break;
    case 5: ResetScoresDialogue(s); break;
    case 6: EditScrambledWords(s); break;
    case 7: EditProfiles(s); break;
    case 8: CreateNewLeague(s); break;
    case 9: ListProfiles(s); break;
    case 10: FixOnNow(s); break;
    case 11: EditHackerSites(s); break;
    case 12: VaultAccounts(s); break;
    case 13: EditBadboyz(s); break;
    case 15: IgmManager(s); break;
    case 16: EditGhetto(s); break;
    case 17: MagazineStandSetup(s); break;
    case 18: SetupContest(s); break;
    case 19: FileManager(s); break;
    default: break;  // 14: the menu is drawn again, nothing else
  }
}

}  // namespace

void DeleteMailDialogue(CfgSession& s) {
  Console& con = s.con();
  con.GotoXY(1, 21);
  WriteColor(con, "`2Del [`%O`2]ld private mail or [`%A`2]ll public mail [`$O a`2] : `% ");
  int key = con.ReadKey();
  // Key stays 0 after an extended key, so that also counts as "not A" and goes to the old private
  // mail, as Enter does.
  if (key == 0) con.ReadKey();
  if (key != 'A' && key != 'a') {
    DeleteOldPrivateMail(s);
    return;
  }
  // The second question is shorter than the first, so the row is cleared before it is written.
  con.GotoXY(1, 21);
  con.ClrEol();
  WriteColor(con, "`5Del all public mail [`$N y`5] : `%");
  if (!ReadYes(con)) return;
  const std::string mail = s.DataFile("\\zepmail.dat");
  // With no mail file there is nothing to delete, and DONE! is shown all the same.
  if (FileExists(s.ctx, mail)) DeleteOrFail(s.ctx, mail);
  WriteColor(con, "`$DONE!");
  PauseMs(s.ctx.clock, 1500);
}

void ResetScoresDialogue(CfgSession& s) {
  Console& con = s.con();
  con.GotoXY(1, 21);
  WriteColor(con, "`5Reset Scores [`$N y`5] : `%");
  if (!ReadYes(con)) return;
  // Ends the prompt's row, so that what ResetScores writes does not continue behind the answer.
  WriteColorLn(con, "");
  ResetScores(s);
}

void RunMainMenu(CfgSession& s) {
  Console& con = s.con();
  for (;;) {
    s.board_name = BoardNameFromCtl(s.ctx);
    DrawAll(s);
    int selected = 1;
    bool run = false;
    while (!run) {
      DrawFrame(s, selected);
      // Up and Down only move the highlight: no run lock for them (zepcfg
      // leaves the lock while it waits for a key). Every other key takes it.
      int key = con.ReadKeyEndingLater();
      int scan = key == 0 ? con.ReadKeyEndingLater() : -1;
      if (scan != scan::kUp && scan != scan::kDown) con.EndKeyWait();
      if (key == 0) {
        if (scan == scan::kUp || scan == scan::kDown) {
          DrawEntry(con, selected, kGreenOnBlack);
          if (scan == scan::kUp) selected = selected == 1 ? kMenuEntries : selected - 1;
          else selected = selected == kMenuEntries ? 1 : selected + 1;
        }
      } else if (key == '\r') {
        con.SetBackground(0);
        RunEntry(s, selected);
        run = true;
      } else if (key == 27) {
        con.SetBackground(0);
        con.ClrScr();
        return;
      }
    }
  }
}

}  // namespace zep::cfg
