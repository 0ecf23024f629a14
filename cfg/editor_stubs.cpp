// Menu entries whose editors are not there yet: one line, a pause, back to
// the menu. Nothing is read or written.
#include "console/color.h"
#include "editors.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

void NotThereYet(CfgSession& s, const char* what) {
  s.con().GotoXY(1, 21);
  s.con().ClrEol();
  WriteColor(s.con(), std::string("`4") + what + " `2is not there yet. ");
  MessagePause(s);
}

}  // namespace

void MagazineStandSetup(CfgSession& s) { NotThereYet(s, "The text-file set-up"); }
void SetupContest(CfgSession& s) { NotThereYet(s, "The contest set-up"); }

}  // namespace zep::cfg
