// Root acts as the owner of the game directory. A run started by root in a
// game directory (the current directory) that another user owns does its
// whole job as that user: before it opens any file of the game it takes on
// that user's supplementary groups, group and user, for good. Every file it
// reads, writes, makes or deletes is then one that user could, every new
// file is that user's, and the programs it starts (the pack that onnowfix
// runs, the archivers of zepibbs) inherit the same identity. A run of any
// other user, and a run of root in a directory of root's, is left as it is.
//
// Whose identity, for the owner's uid:
// - with a passwd entry: the entry's group and the supplementary groups
//   /etc/group gives that name (initgroups), as a login of that user has;
// - without one (a uid a copied or unpacked directory brought along): the
//   directory's group, and no supplementary groups. A directory of such a
//   uid whose group is root's is refused: root's group is no group that
//   user could be known to have.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace zep {

// The identity a run takes on: user, group and supplementary groups.
struct OwnerIdentity {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
  std::string name;  // the passwd name; empty for a uid without an entry
};

// What a run of this process in a directory with this owner and group
// takes on: nothing (std::nullopt) for a process that is not root or a
// directory of root's; else the owner's identity, or a refusal.
struct OwnerChoice {
  std::optional<OwnerIdentity> identity;  // nothing to do when empty and report is empty
  int code = 0;                           // not 0: refused, with this exit code
  std::string report;                     // then the line that says why
};
OwnerChoice ChooseOwnerIdentity(uid_t euid, uid_t dir_uid, gid_t dir_gid);

// Takes on the identity for good (groups, then gid, then uid, each real,
// effective and saved), then checks that it holds: every id is the owner's,
// the groups are those chosen, no capability is left and root's uid cannot
// be had back. 0 when it holds; else the exit code (the system's error
// number) with *report the one line that says why.
int TakeOnIdentity(const OwnerIdentity& who, std::string* report);

// The whole step for the current directory: a process that is not root, or
// a directory of root's, is left as it is (0). Else the owner's identity
// is taken on; a failure gives its exit code and one line in *report, and
// the run must end with nothing touched.
int ActAsDirectoryOwner(std::string* report);

// The line --help adds to every program's text.
inline constexpr char kOwnerHelpLine[] =
    "Run by root in a game directory another user owns, it works as that user.\n";

}  // namespace zep
