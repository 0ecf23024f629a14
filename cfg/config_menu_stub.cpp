/*
 * Defines ConfigMenu as a notice and a pause, then returns.
 */
#include "config_menu.h"
#include "console/color.h"
#include "shared_steps.h"

namespace zep::cfg {

void ConfigMenu(CfgSession& s) {
  s.con().GotoXY(1, 21);
  WriteColor(s.con(), "`4The config menu `2is not there yet. ");
  MessagePause(s);
}

}  // namespace zep::cfg
