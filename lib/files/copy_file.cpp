#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "dos_path.h"
#include "file_ops.h"
#include "host/context.h"
#include "host/exit.h"
#include "open_file.h"

namespace zep {
namespace {

constexpr size_t kCopyChunk = 64 * 1024;

// Closes a descriptor on every way out, the run-time error report included.
struct FdGuard {
  int fd;
  ~FdGuard() {
    if (fd >= 0) close(fd);
  }
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

// Writes all of buf; false when the disk is full before the end.
bool WriteAll(int fd, const uint8_t* buf, size_t n, std::string_view dest) {
  while (n > 0) {
    ssize_t w = write(fd, buf, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      if (errno == ENOSPC || errno == EDQUOT) return false;
      FailIo("write", dest, errno);
    }
    if (w == 0) return false;
    buf += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// Copies inside the kernel while it can (no trip of the bytes through this
// process; a reflink where the file system shares blocks). 1 copied to the
// end, 0 the disk is full, -1 not possible here: copy by read and write.
int CopyInKernel(int in, int out, std::string_view source, std::string_view dest) {
  bool any = false;
  for (;;) {
    ssize_t n = copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
    if (n > 0) {
      any = true;
      continue;
    }
    if (n == 0) return 1;
    if (errno == EINTR) continue;
    if (errno == ENOSPC || errno == EDQUOT) return 0;
    if (!any && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ||
                 errno == EBADF || errno == EPERM))
      return -1;
    if (errno == EIO) FailIo("read", source, errno);
    FailIo("write", dest, errno);
  }
}

}  // namespace

uint8_t CopyFile(Context& ctx, std::string_view source, std::string_view dest) {
  std::string src_path, dst_path;
  FdGuard in{OpenHostFile(HostPath(ctx, source), DosFile::Mode::kRead, &src_path)};
  if (in.fd < 0) return kCopyNoSource;

  // A file copied onto itself would be emptied by the create: it already
  // holds what the copy would give.
  struct stat src_st, dst_st;
  std::string target = PathToCreate(HostPath(ctx, dest));
  if (fstat(in.fd, &src_st) == 0 && stat(target.c_str(), &dst_st) == 0 &&
      src_st.st_dev == dst_st.st_dev && src_st.st_ino == dst_st.st_ino) {
    return kCopyOk;
  }

  FdGuard out{OpenHostFile(HostPath(ctx, dest), DosFile::Mode::kCreate, &dst_path)};
  if (out.fd < 0) return kCopyNoDest;

  int in_kernel = CopyInKernel(in.fd, out.fd, source, dest);
  bool complete = in_kernel != 0;
  std::vector<uint8_t> buf(in_kernel < 0 ? kCopyChunk : 0);
  while (in_kernel < 0) {
    ssize_t r = read(in.fd, buf.data(), buf.size());
    if (r < 0) {
      if (errno == EINTR) continue;
      FailIo("read", source, errno);
    }
    if (r == 0) break;
    if (!WriteAll(out.fd, buf.data(), static_cast<size_t>(r), dest)) {
      complete = false;
      break;
    }
  }
  if (close(out.Release()) != 0) {
    if (errno == ENOSPC || errno == EDQUOT) return kCopyShort;
    FailIo("close", dest, errno);
  }
  return complete ? kCopyOk : kCopyShort;
}

}  // namespace zep
