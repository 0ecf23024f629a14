#include "helper_dirs.h"

#include <filesystem>

#include "host/context.h"

#ifndef ZEP_HELPER_DIR_FROM_BIN
#define ZEP_HELPER_DIR_FROM_BIN "../lib/zep-tools"
#endif
#ifndef ZEP_DATA_DIR_FROM_BIN
#define ZEP_DATA_DIR_FROM_BIN "../share/zep"
#endif

namespace zep {
namespace {

std::vector<std::string> BesideAndInstalled(const Context& ctx, const char* from_bin) {
  if (ctx.program_dir.empty()) return {};
  std::vector<std::string> dirs{ctx.program_dir};
  std::string installed = (std::filesystem::path(ctx.program_dir) / from_bin).lexically_normal().string();
  if (installed.size() > 1 && installed.back() == '/') installed.pop_back();
  if (installed != ctx.program_dir) dirs.push_back(installed);
  return dirs;
}

}  // namespace

std::vector<std::string> HelperDirectories(const Context& ctx) {
  return BesideAndInstalled(ctx, ZEP_HELPER_DIR_FROM_BIN);
}

std::vector<std::string> DataDirectories(const Context& ctx) { return BesideAndInstalled(ctx, ZEP_DATA_DIR_FROM_BIN); }

}  // namespace zep
