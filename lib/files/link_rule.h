// The link rule: which symbolic link the system follows, for whom. Every
// open and replacement of lib/files asks it (open_file.h) before it opens.
#pragma once

#include <sys/types.h>

#include <string>

namespace zep {

// The link rule. A symbolic link is followed where whoever made it could
// itself do what following it does: a link of the running user or of root
// always; a link of another user (the BBS user, in a game directory it owns, with
// root running the tools) only to a file that user owns in a directory that
// user owns for a write (an open for writing, an emptying, a replacement,
// which writes into that directory), and for a read only to a file that
// user owns or everyone may read, in a directory that user owns or everyone
// may search. So such a link never aims the running user's writes, nor what
// a read hands on into other files, at a file its maker could not reach.
// Every link of a chain is held to it, and so is a directory link on the
// way (data/ itself a link): the file and directory at the end must then be
// that user's. Links of two other users are refused.
enum class LinkUse { kRead, kWrite };
struct LinkRule {
  bool refused = false;
  std::string reason;     // the one-line reason of a refusal
  bool foreign = false;   // a link of another user leads the way
  uid_t owner = 0;        // that user
};
LinkRule CheckLinks(const std::string& path, LinkUse use);
// The directory links alone, of every directory on the way to dir, dir
// itself included.
LinkRule CheckDirectoryLinks(const std::string& dir, LinkUse use);
// A directory that work files are made in: under a directory link of
// another user, only a directory of that user.
LinkRule CheckWorkDirectory(const std::string& dir);
std::string ForeignLinkReason(uid_t owner, LinkUse use);

// The directory part of a host path ("." without one, "/" for the root).
std::string DirOf(const std::string& host_path);

}  // namespace zep
