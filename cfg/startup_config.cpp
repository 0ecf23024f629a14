#include "startup_config.h"

#include "game_files.h"

namespace zep::cfg {

void StartUpConfig(CfgSession& s) {
  // Until the InterBBS set-up is linked in: this board's address from the
  // first line of IBBS.CFG when there is one.
  s.own_address = ReadPathFile(s.ctx, "IBBS.CFG").value_or("");
}

}  // namespace zep::cfg
