// The backup directory of bapath.dat and whole-file copies into it and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "session.h"

namespace zep::cfg {

// The backup directory named by bapath.dat, when that file names an
// existing directory; otherwise a message is shown, MessagePause, nullopt.
std::optional<std::string> BackupDir(CfgSession& s);

// Copies a whole file to dest through a work file beside dest, so dest is
// either its old contents or the complete copy. The copy has the mode (and,
// where it may be set, the owner) of the source, so a copy of an owner-only
// file is owner-only; with owner_only it is owner-only whatever the
// source's mode (a file of secrets, restored from an older backup). The work
// file is owner-only from its creation. False (nothing changed) when the
// source cannot be opened.
bool CopyWhole(Context& ctx, std::string_view source, std::string_view dest, bool owner_only = false);

// A directory and a file name joined ("dir/" or "dir\" already ending in a
// separator is joined directly).
std::string JoinName(std::string_view dir, std::string_view name);

}  // namespace zep::cfg
