/*
 * Draws a fixed screen, then runs at most one extra part chosen by the first argument, and closes
 * with a line on row 20. The extras begin on row 12, below the fixed part. The end-to-end tests
 * compare these texts and positions literally, so a change here needs one there.
 */
#include "smoke.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "console/color.h"
#include "console/keyboard.h"

namespace zep {
namespace {

void DrawBox(Console& con, int col, int row, std::string_view text) {
  // Two wider than the text, for the blank on each side: 19 characters give a bar of 21.
  const std::string bar(text.size() + 2, '\xCD');
  con.GotoXY(col, row);
  con.Write("\xC9" + bar + "\xBB");
  con.GotoXY(col, row + 1);
  con.Write("\xBA " + std::string(text) + " \xBA");
  con.GotoXY(col, row + 2);
  con.Write("\xC8" + bar + "\xBC");
}

void Ask(Console& con) {
  con.GotoXY(1, 12);
  WriteColor(con, "`2Is the screen right [`%Y/n`2]: ");
  // The CR lets Enter through, and since only N counts as no, Enter means yes.
  KeyChoice answer = ReadKeyFrom(con, "YN\r");
  WriteColorLn(con, answer.key == 'N' ? "`%No`7" : "`9Yes`7");
}

void ShowKeys(Console& con) {
  HideCursor(con);
  con.GotoXY(1, 12);
  WriteColorLn(con, "`2Press keys, Escape ends:`7");
  for (int n = 1;; ++n) {
    int key = con.ReadKey();
    std::string codes = std::to_string(key);
    // A 0 announces a special key whose code comes with the next read, so Up shows as "0 72".
    if (key == 0) codes += " " + std::to_string(con.ReadKey());
    con.GotoXY(1, 13);
    con.ClrEol();
    con.Write("Key " + std::to_string(n) + ": " + codes);
    // Tested after the write, so Escape itself is shown too.
    if (key == 27) break;
  }
  ShowCursor(con);
}

// Gives the terminal to a shell that reads a line, then takes it back.
void RunChild(Console& con) {
  con.GotoXY(1, 12);
  con.WriteLn("Running a child program");
  // The child needs the terminal in its normal line mode, so the console lets go of it before the
  // shell starts and takes it back afterwards.
  con.Suspend();
  int rc = std::system("printf 'child: type a line\\n'; read line; printf 'child got %s\\n' \"$line\"");
  con.Resume();
  con.WriteLn("Back from the child, status " + std::to_string(rc));
}

// A pause and then a stretch of work that writes without waiting for a key
// or pausing: both show on the terminal while they last.
void PauseThenWork(Context& ctx) {
  Console& con = ctx.con;
  con.GotoXY(1, 12);
  con.Write("Pausing");
  PauseMs(ctx.clock, 3000);
  // The steady clock keeps the three seconds right even if the system time is changed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (long n = 1; std::chrono::steady_clock::now() < until; ++n) {
    con.GotoXY(1, 13);
    con.Write("Working " + std::to_string(n));
  }
}

}  // namespace

int Smoke(Context& ctx) {
  Console& con = ctx.con;
  con.SetAttr(0x07);
  con.ClrScr();
  WriteColorLn(con, "`%Smoke: `2green `4red `9light blue `rblinking red`7 grey");
  DrawBox(con, 1, 3, "Code page 437 \xFE box");
  con.GotoXY(30, 10);
  con.Write("At column 30, row 10");
  HideCursor(con);
  PauseMs(ctx.clock, 300);
  ShowCursor(con);
  const std::string mode = ctx.args.empty() ? "" : ctx.args[0];
  if (mode == "ask") Ask(con);
  if (mode == "keys") ShowKeys(con);
  if (mode == "child") RunChild(con);
  if (mode == "work") PauseThenWork(ctx);
  con.GotoXY(1, 20);
  WriteColorLn(con, "`7Smoke done.");
  return 0;
}

}  // namespace zep
