#include "session.h"

namespace zep::cfg {

std::string CfgSession::DataFile(std::string_view name) const {
  while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.remove_prefix(1);
  if (data_dir.empty()) return std::string(name);
  std::string path = data_dir;
  // Joined with the separator the directory is written with: '/' on this
  // host, '\' in a path file carried over from DOS.
  const bool dos = path.find('\\') != std::string::npos && path.find('/') == std::string::npos;
  if (path.back() != '\\' && path.back() != '/') path += dos ? '\\' : '/';
  return path + std::string(name);
}

}  // namespace zep::cfg
