#include "place_received.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "files/dir_listing.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_system.h"
#include "inbound.h"

namespace zep {
namespace {

std::string DirPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Gives the open source what a copy made new in place of dest would have:
// the owner and group of the file it replaces where the process may (else
// this process's user and the group a new file in dest's directory gets),
// then the mode. False when the source cannot be given the owner a new
// file would have: it is then copied.
bool TakeAttributes(int fd, const struct stat& src, const std::optional<struct stat>& old, const struct stat& dir) {
  const uid_t uid = geteuid();
  const gid_t gid = (dir.st_mode & S_ISGID) != 0 ? dir.st_gid : getegid();
  if (src.st_uid != uid) return false;
  if (src.st_gid != gid && Fs().Fchown(fd, static_cast<uid_t>(-1), gid) != 0) return false;
  mode_t mode = 0666;
  if (old) {
    if ((old->st_uid != uid || old->st_gid != gid) && Fs().Fchown(fd, old->st_uid, old->st_gid) != 0 &&
        old->st_gid != gid) {
      Fs().Fchown(fd, static_cast<uid_t>(-1), old->st_gid);
    }
    mode = old->st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode &= ~mask;
  }
  // A change of owner clears the set-id bits: those are always given again.
  if ((src.st_mode & 07777) == mode && (mode & 06000) == 0) return true;
  return Fs().Fchmod(fd, mode) == 0;
}

}  // namespace

void PlacedDirectories::Changed(const std::string& host_path) { dirs_.emplace(DirPart(host_path), host_path); }

void PlacedDirectories::Sync() {
  for (const auto& [dir, path] : dirs_) {
    // A directory removed since (a pack's staging directory) keeps nothing.
    struct stat st;
    if (Fs().Stat(dir, &st, true) == 0) SyncDirectoryOf(path, path);
  }
  dirs_.clear();
}

int PlaceReceived(Context& ctx, std::string_view source, std::string_view target, PlacedDirectories& dirs) {
  auto copy = [&] { return CopyWithAttributes(ctx, source, target); };
  const auto found = FindEntry(HostPath(ctx, source));
  struct stat src;
  // A link, or a file of several names (a chmod would change the other
  // names' file too), is copied: the copy refuses a link.
  if (!found || Fs().Stat(*found, &src, false) != 0 || !S_ISREG(src.st_mode) || src.st_nlink != 1) return copy();
  const std::string target_host = HostPath(ctx, target);
  const auto existing = FindEntry(target_host);
  const std::string dest = existing ? *existing : PathToCreate(target_host);
  std::optional<struct stat> old;
  struct stat st, dir;
  if (existing && Fs().Stat(*existing, &st, true) == 0) {
    if (!S_ISREG(st.st_mode)) return copy();
    old = st;
  }
  // A target that is a link is left to the copy (it replaces the link).
  if (existing && Fs().Stat(*existing, &st, false) == 0 && S_ISLNK(st.st_mode)) return copy();
  if (Fs().Stat(DirPart(dest), &dir, true) != 0 || dir.st_dev != src.st_dev) return copy();
  const int fd = Fs().Open(*found, O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0);
  if (fd < 0) return copy();
  struct stat opened;
  // The file looked at is the one opened; its bytes are on disk before its
  // new name (its mode and owner go with the rename: a rename lost to a
  // power failure leaves it where it was, to be taken again).
  const bool ok = Fs().Fstat(fd, &opened) == 0 && opened.st_ino == src.st_ino && opened.st_dev == src.st_dev &&
                  TakeAttributes(fd, src, old, dir) && Fs().DataSync(fd) == 0;
  if (Fs().Close(fd) != 0 || !ok) return copy();
  if (Fs().Rename(*found, dest) != 0) return copy();
  ListingRemoved(DirPart(*found), NamePart(*found));
  ListingAdded(DirPart(dest), NamePart(dest));
  RemoveCaseTwins(dest);
  dirs.Changed(*found);
  dirs.Changed(dest);
  return 0;
}

}  // namespace zep
