// How lib/files opens and names files: the rules every open follows, and
// the one-line errors of the look-ups that refuse.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "dos_file.h"
#include "host/work_files.h"

namespace zep {

// The result of opening a host path under the rules of DosFile::TryOpen:
// a descriptor and the path used, or -1 with the error number and, for the
// refusals that are no system error, a reason for the report.
struct OpenResult {
  int fd = -1;
  std::string path;
  int error = 0;
  std::string reason;
  WorkFileGuard guard;  // a work file (kCreateNew), watched from before its creation
};
OpenResult OpenHostFile(const Context& ctx, const std::string& host_path, DosFile::Mode mode,
                        std::string_view operation);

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

// The one-line report of a refusal ("not a regular file"...), or of a system
// error when reason is empty; ends the program with exit code error.
[[noreturn]] void FailFile(const Context& ctx, std::string_view operation, const std::string& host_path,
                           int error, std::string_view reason);

// The directory part and the last component of a host path.
std::string DirOf(const std::string& host_path);
std::string BaseOf(const std::string& host_path);

}  // namespace zep
