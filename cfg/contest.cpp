// The contest set-up (main menu "Setup A Contest"): contest.dat in the data
// directory, one record with the contest's length and its prize.
#include <string>

#include "console/color.h"
#include "console/keyboard.h"
#include "editor_input.h"
#include "editors.h"
#include "files/dos_file.h"
#include "files/file_ops.h"
#include "records/contest_record.h"
#include "shared_steps.h"

namespace zep::cfg {

void SetupContest(CfgSession& s) {
  Console& con = s.con();
  // The set-up starts from no contest, as the game reads an empty
  // contest.dat; but the earlier contest stays on disk until the dialogue
  // has reached one of its ends: contest.dat is replaced as a whole then,
  // so a set-up broken off halfway (the program ended, the line dropped)
  // leaves it as it was. The work file is made first, so a data directory
  // that cannot be written ends the program before anything is asked.
  FileReplacement out(s.ctx, s.DataFile("contest.dat"), s.DataFile("contest.$$$"));
  con.ClrScr();
  con.WriteLn();
  con.GotoXY(2, 2);
  WriteColor(con, "`2Enter the length of the contest in days  ");
  std::string typed = Ask(s, 4, "30");
  if (typed.empty()) typed = "30";
  const auto days = ParseDecimal(typed);
  // A contest lasts at least a day, and at most what the four digits of the
  // field hold: the line editor can give more characters than it shows
  // (typed after Ctrl+S, they are inserted), and a longer number would not
  // fit the record's 16-bit word.
  if (!days || *days < 1 || *days > 9999) {
    con.GotoXY(2, 2);
    con.ClrEol();
    WriteColor(con, "`%That is not a number ya dolt. ");
    MessagePause(s);
    out.Commit();  // no contest: contest.dat stays, empty
    return;
  }
  con.GotoXY(2, 4);
  WriteColorLn(con, "`2What will they be playing for ?");
  con.GotoXY(2, 5);
  const std::string prize = Ask(s, 45);
  if (prize.empty()) {
    con.GotoXY(2, 5);
    con.ClrEol();
    WriteColor(con, "`%Nothing Done..");
    PauseMs(s.ctx.clock, 1000);
    DeleteOrFail(s.ctx, s.DataFile("contest.dat"));  // the work file goes with out
    return;
  }
  ContestRecord r;
  r.SetGameWord(0);
  r.SetPrize(prize);
  r.SetDays(static_cast<int16_t>(*days));
  con.GotoXY(2, 5);
  con.ClrEol();
  WriteColor(con, "`%Contest Setup, we start counting down tomorrow..");
  MessagePause(s);
  out.File().Append(r.data(), r.kSize);
  out.Commit();
}

}  // namespace zep::cfg
