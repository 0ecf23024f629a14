/*
 * Answers each of the five menu entries with a message on row 21 that names the task, then pauses;
 * no data file is opened here.
 */
#include "console/color.h"
#include "own_entries.h"
#include "shared_steps.h"

namespace zep::cfg {
namespace {

void NotYet(CfgSession& s, const char* what) {
  s.con().GotoXY(1, 21);
  // Removes what a longer earlier text left on the row.
  s.con().ClrEol();
  WriteColor(s.con(), std::string("`4") + what + " `2is not there yet. ");
  MessagePause(s);
}

}  // namespace

void DeleteOldPrivateMail(CfgSession& s) { NotYet(s, "The private mail clean-up"); }
void EditProfiles(CfgSession& s) { NotYet(s, "The profile editor"); }
void ListProfiles(CfgSession& s) { NotYet(s, "The profile list"); }
void VaultAccounts(CfgSession& s) { NotYet(s, "The vault accounts"); }
void FileManager(CfgSession& s) { NotYet(s, "The file manager"); }

}  // namespace zep::cfg
