#include "passed_pages.h"

#include <fcntl.h>
#include <unistd.h>

namespace zep::cfg {

// Opened by its name outside the program's file calls: the hint changes no
// byte of any file, so it is not one of them.
PassedPages::PassedPages(const DosFile& file)
    : fd_(open(file.Path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)) {}

PassedPages::~PassedPages() {
  if (fd_ >= 0) close(fd_);
}

void PassedPages::Drop(uint64_t off, uint64_t n) {
  if (fd_ >= 0) posix_fadvise(fd_, static_cast<off_t>(off), static_cast<off_t>(n), POSIX_FADV_DONTNEED);
}

}  // namespace zep::cfg
