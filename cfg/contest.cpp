// The contest set-up (main menu "Setup A Contest"): contest.dat in the data
// directory, one record with the contest's length and its prize.
#include <string>

#include "console/color.h"
#include "console/keyboard.h"
#include "editor_input.h"
#include "editors.h"
#include "files/dos_file.h"
#include "records/contest_record.h"
#include "shared_steps.h"

namespace zep::cfg {

void SetupContest(CfgSession& s) {
  Console& con = s.con();
  // An earlier contest stays until the new one is complete: contest.dat is
  // replaced as a whole at the end, and a set-up given up (not a number, no
  // prize, the program ended halfway) leaves it as it was.
  con.ClrScr();
  con.WriteLn();
  con.GotoXY(2, 2);
  WriteColor(con, "`2Enter the length of the contest in days  ");
  std::string typed = Ask(s, 4, "30");
  if (typed.empty()) typed = "30";
  const auto days = ParseDecimal(typed);
  // A contest lasts at least a day.
  if (!days || *days < 1) {
    con.GotoXY(2, 2);
    con.ClrEol();
    WriteColor(con, "`%That is not a number ya dolt. ");
    MessagePause(s);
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
  FileReplacement out(s.ctx, s.DataFile("contest.dat"), s.DataFile("contest.$$$"));
  out.File().Append(r.data(), r.kSize);
  out.Commit();
}

}  // namespace zep::cfg
