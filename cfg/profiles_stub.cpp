/*
 * Both profile screens wait for one key press and return, showing nothing.
 */
#include "console/color.h"
#include "own_entries.h"
#include "shared_steps.h"

namespace zep::cfg {

void EditProfiles(CfgSession& s) { MessagePause(s); }
void ListProfiles(CfgSession& s) { MessagePause(s); }

}  // namespace zep::cfg
