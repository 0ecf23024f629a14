// The five main-menu entries that work on files whose inside no other
// screen defines: the old private mail, the profiles of users.dat (editor
// and list), the vault accounts and the file manager.
#pragma once

#include "session.h"

namespace zep::cfg {

void DeleteOldPrivateMail(CfgSession& s);  // entry 2, answer O
void EditProfiles(CfgSession& s);          // entry 7
void ListProfiles(CfgSession& s);          // entry 9
void VaultAccounts(CfgSession& s);         // entry 12
void FileManager(CfgSession& s);           // entry 19

}  // namespace zep::cfg
