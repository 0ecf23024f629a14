// How lib/files opens and names files: the rules every open follows, and
// the one-line errors of the look-ups that refuse.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "dos_file.h"
#include "link_rule.h"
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

// The one-line report of a refusal ("not a regular file"...), or of a system
// error when reason is empty; ends the program with exit code error.
[[noreturn]] void FailFile(const Context& ctx, std::string_view operation, const std::string& host_path,
                           int error, std::string_view reason);

// The last component of a host path (DirOf, link_rule.h, the rest).
std::string BaseOf(const std::string& host_path);

}  // namespace zep
