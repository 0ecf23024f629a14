#include "arrival_config.h"

#include "console/text.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/text_file.h"
#include "host/context.h"
#include "ibbs_config.h"
#include "run_checks.h"

namespace zep {
namespace {

constexpr size_t kMaxArrivalLines = 100000;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

[[noreturn]] void Refuse(int line, const std::string& text) {
  FailSetting(kExitBadSetting, std::string(kArrivalCfg) + " line " + std::to_string(line) + ": " + text +
                                   "; nothing done");
}

// A directory as the comparison of two lines sees it: its host path
// without a separator at its end.
std::string SameDirKey(const Context& ctx, std::string_view dir) {
  return TrimRightChar(HostPath(ctx, dir), '/');
}

ArrivalDir ParseLine(const Context& ctx, const std::string& line, int number) {
  size_t end = 0;
  while (end < line.size() && !IsBlank(line[end])) ++end;
  const std::string address = line.substr(0, end);
  const auto parsed = ParseNetAddress(address);
  if (!parsed) {
    Refuse(number, QuotedValue(address) +
                       " is not a net address (zone:net/node or zone:net/node.point, numbers 0 to 32767)");
  }
  size_t start = end;
  while (start < line.size() && IsBlank(line[start])) ++start;
  size_t stop = line.size();
  while (stop > start && IsBlank(line[stop - 1])) --stop;
  const std::string dir = line.substr(start, stop - start);
  if (dir.empty()) Refuse(number, "no directory after " + address);
  if (HasControlByte(dir)) Refuse(number, QuotedValue(dir) + " holds control characters (a garbled file?)");
  if (!IsAbsolutePath(dir) || SameDirKey(ctx, dir).empty()) {
    Refuse(number, QuotedValue(dir) + " is not a directory named by its absolute path");
  }
  return ArrivalDir{*parsed, dir, number};
}

}  // namespace

std::vector<ArrivalDir> LoadArrivalDirs(const Context& ctx, std::string_view common_inbound) {
  std::vector<ArrivalDir> out;
  if (!FileExists(ctx, kArrivalCfg)) return out;
  int number = 0;
  for (const std::string& line : ReadTextLines(ctx, kArrivalCfg, kMaxArrivalLines)) {
    ++number;
    if (line.empty() || line[0] == ';') continue;
    ArrivalDir link = ParseLine(ctx, line, number);
    if (!common_inbound.empty() && SameDirKey(ctx, common_inbound) == SameDirKey(ctx, link.dir)) {
      Refuse(number, QuotedValue(link.dir) + " is the directory of received files of " + std::string(kIbbsCfg) +
                         " line 5, where every link's files may land");
    }
    for (const ArrivalDir& earlier : out) {
      if (earlier.address == link.address) {
        Refuse(number, "the address of line " + std::to_string(earlier.line) + " again");
      }
      // One directory for two links proves neither.
      if (SameDirKey(ctx, earlier.dir) == SameDirKey(ctx, link.dir)) {
        Refuse(number, QuotedValue(link.dir) + " is the directory of line " + std::to_string(earlier.line) +
                           " too");
      }
    }
    out.push_back(std::move(link));
  }
  return out;
}

const ArrivalDir* ArrivalDirOf(const std::vector<ArrivalDir>& dirs, const NetAddress& address) {
  for (const ArrivalDir& d : dirs) {
    if (d.address == address) return &d;
  }
  return nullptr;
}

}  // namespace zep
