/*
 * Copies one file over another and tells by a code how it went. The source is opened first, so a
 * missing one leaves the destination untouched. A full disk or quota comes back as a short copy,
 * while other read, write and close errors go to FailIo.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <limits>

#include "dos_path.h"
#include "file_ops.h"
#include "file_system.h"
#include "host/context.h"
#include "host/exit.h"
#include "open_file.h"

namespace zep {

uint8_t CopyFile(Context& ctx, std::string_view source, std::string_view dest) {
  std::optional<DosFile> in = DosFile::TryOpen(ctx, source, DosFile::Mode::kRead);
  if (!in) return kCopyNoSource;

  // A file copied onto itself would be emptied by the create: it already
  // holds what the copy would give.
  struct stat src_st, dst_st;
  EntryLookup existing = LookUpEntry(HostPath(ctx, dest));
  if (existing.Twins()) FailCaseTwins(ctx, "create", existing.twins);
  if (existing.path && Fs().Fstat(in->fd_, &src_st) == 0 && Fs().Stat(*existing.path, &dst_st, true) == 0 &&
      src_st.st_dev == dst_st.st_dev && src_st.st_ino == dst_st.st_ino) {
    return kCopyOk;
  }

  std::optional<DosFile> out = DosFile::TryOpen(ctx, dest, DosFile::Mode::kCreate);
  if (!out) return kCopyNoDest;

  uint64_t copied = 0;
  bool read_failed = false;
  int err = CopyBytes(in->fd_, 0, out->fd_, std::numeric_limits<uint64_t>::max(), &copied, &read_failed);
  bool complete = true;
  if (err != 0) {
    // CopyBytes gives one error code for both sides; read_failed tells which file to name.
    if (read_failed) FailIo("read", in->ReportName(), err);
    if (err != ENOSPC && err != EDQUOT) FailIo("write", out->ReportName(), err);
    complete = false;
  }
  int fd = out->fd_;
  // The descriptor is taken out of the object and closed here, because a full disk may show only
  // at close.
  out->fd_ = -1;
  if (Fs().Close(fd) != 0) {
    if (errno == ENOSPC || errno == EDQUOT) return kCopyShort;
    FailIo("close", out->ReportName(), errno);
  }
  return complete ? kCopyOk : kCopyShort;
}

}  // namespace zep
