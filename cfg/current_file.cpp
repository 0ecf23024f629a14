#include "current_file.h"

#include <sys/stat.h>

namespace zep::cfg {
namespace {

std::pair<dev_t, ino_t> IdentityOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace

CurrentFile::CurrentFile(const Context& ctx, DosFile file, DosFile::Mode mode)
    : ctx_(&ctx), file_(std::move(file)), mode_(mode), id_(IdentityOf(file_.Path())) {}

DosFile& CurrentFile::File() {
  if (!file_.IsOpen()) return file_;
  const auto now = IdentityOf(file_.Path());
  // Gone (being replaced this moment) or the same file: keep the one open.
  if (now == std::pair<dev_t, ino_t>{0, 0} || now == id_) return file_;
  if (auto anew = DosFile::TryOpen(*ctx_, file_.Name(), mode_)) {
    file_.Discard();  // written in place only: nothing waits in a buffer
    file_ = std::move(*anew);
    id_ = IdentityOf(file_.Path());
  }
  return file_;
}

}  // namespace zep::cfg
