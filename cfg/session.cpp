#include "session.h"

namespace zep::cfg {

std::string CfgSession::DataFile(std::string_view name) const {
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  if (data_dir.empty()) return std::string(name);
  std::string path = data_dir;
  if (path.back() != '\\' && path.back() != '/') path += '\\';
  return path + std::string(name);
}

}  // namespace zep::cfg
