#include "helpers.h"

#include "files/file_ops.h"
#include "files/helper_dirs.h"
#include "files/runner.h"
#include "host/run_lock.h"

namespace zep::cfg {

std::string HelperToStart(const CfgSession& s, std::string_view dos_name, std::string_view installed) {
  if (!FindOnPath(s.ctx, dos_name).empty()) return std::string(dos_name);
  for (const std::string& dir : HelperDirectories(s.ctx)) {
    std::string beside = dir + "/" + std::string(installed);
    if (!FindOnPath(s.ctx, beside).empty()) return beside;
  }
  return std::string(dos_name);
}

void RunHelper(CfgSession& s, std::string_view dos_name, std::string_view installed,
               std::string_view params) {
  // The helper takes the run lock itself if it needs it, and only while it
  // works: while it is open (the viewer all night) no run waits for ours.
  LeaveRunLocks();
  RunFound(s.ctx, HelperToStart(s, dos_name, installed), params);
  RetakeRunLocksOrEnd(s.ctx.env);
}

std::string QuotedParameter(std::string_view text) {
  // Empty text is quoted too, or the argument would vanish; a "b" c becomes "a b c".
  if (text.find_first_of(" \t\"") == std::string_view::npos && !text.empty()) return std::string(text);
  std::string out = "\"";
  for (char c : text)
    if (c != '"') out += c;  // a double quote cannot stand inside a quoted parameter
  return out + "\"";
}

}  // namespace zep::cfg
