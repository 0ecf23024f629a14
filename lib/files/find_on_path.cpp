#include <sys/stat.h>

#include "dos_path.h"
#include "file_ops.h"
#include "host/context.h"
#include "host/process.h"

namespace zep {
namespace {

// A regular file with a run bit that is no DOS program.
bool IsProgram(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0 &&
         RunsOnThisHost(path);
}

// The program file a host path names: as written, or without a DOS program
// extension, since Linux programs have none.
std::string FindProgram(const std::string& host) {
  std::vector<std::string> candidates{host};
  size_t slash = host.rfind('/');
  std::string_view last = std::string_view(host).substr(slash + 1);
  if (last.size() > 4) {
    std::string_view ext = last.substr(last.size() - 4);
    if (SameNameIgnoringCase(ext, ".exe") || SameNameIgnoringCase(ext, ".com")) {
      candidates.push_back(host.substr(0, host.size() - 4));
    }
  }
  for (const auto& c : candidates) {
    auto found = FindEntry(c);
    if (found && IsProgram(*found)) return *found;
  }
  return {};
}

}  // namespace

std::string FindOnPath(const Context& ctx, std::string_view name) {
  if (name.empty()) return {};
  if (std::string found = FindProgram(HostPath(ctx, name)); !found.empty()) return found;
  // A name with a drive or directory is only ever looked for where it says.
  if (name.find_first_of("/\\:") != std::string_view::npos) return {};

  for (std::string candidate : SearchPathDirectories(ctx, ctx.env.Get("PATH").value_or(""))) {
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (std::string found = FindProgram(candidate); !found.empty()) return found;
  }
  return {};
}

}  // namespace zep
