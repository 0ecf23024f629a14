/*
 * Loads the InterBBS settings and keeps the board's own address.
 */
#include "startup_config.h"

#include "ibbs/ibbs_config.h"

namespace zep::cfg {

void StartUpConfig(CfgSession& s) { s.own_address = LoadIbbsConfig(s.ctx).OwnAddress; }

}  // namespace zep::cfg
