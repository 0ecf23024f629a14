#include "current_file.h"

#include "host/run_lock.h"

namespace zep::cfg {
namespace {

std::pair<dev_t, ino_t> IdentityOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace

CurrentFile::CurrentFile(const Context& ctx, DosFile file, DosFile::Mode mode)
    : ctx_(&ctx), file_(std::move(file)), mode_(mode) {
  Looked();
}

bool CurrentFile::Unchanged() const {
  struct stat st {};
  if (retakes_ != RunLockRetakes() || fstat(file_.Fd(), &st) != 0) return false;
  // A file moved over the name leaves this one without a link; one moved
  // away, linked or written to gets a new change time.
  return st.st_nlink != 0 && st.st_nlink == links_ && st.st_ctim.tv_sec == changed_.tv_sec &&
         st.st_ctim.tv_nsec == changed_.tv_nsec;
}

void CurrentFile::Looked() {
  struct stat st {};
  retakes_ = RunLockRetakes();
  if (!file_.IsOpen() || fstat(file_.Fd(), &st) != 0) {
    id_ = {0, 0};
    links_ = 0;  // never unchanged: the next File() looks again
    return;
  }
  id_ = {st.st_dev, st.st_ino};
  links_ = st.st_nlink;
  changed_ = st.st_ctim;
}

DosFile& CurrentFile::File() {
  if (!file_.IsOpen() || Unchanged()) return file_;
  const auto now = IdentityOf(file_.Path());
  // Gone (being replaced this moment): keep the one open, look again next time.
  if (now == std::pair<dev_t, ino_t>{0, 0}) return file_;
  if (now != id_) {
    auto anew = DosFile::TryOpen(*ctx_, file_.Name(), mode_);
    if (!anew) return file_;
    file_.Discard();  // written in place only: nothing waits in a buffer
    file_ = std::move(*anew);
  }
  Looked();
  return file_;
}

}  // namespace zep::cfg
