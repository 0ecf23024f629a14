// pkzip: packs files into a ZIP archive that a DOS board can unpack.
//
//   pkzip [-a] [-u] [-e[x|n|f|s|0]] <archive> [<file or pattern>...]
//
// The archive (".ZIP" is added to a name without an extension) is built new:
// an archive of that name from an earlier run is replaced whole. With -u the
// files are added to the archive that is there (one of the same name, in any
// letter case, is replaced by the file); without one, -u builds it new.
// When there is nothing to pack, or the new archive cannot be built, an
// archive that is there stays as it is. The archive is built in memory (a
// league's archive is a few MB), then written beside its final name and
// renamed into place, so a kill leaves the old or the new archive whole.
// Patterns are DOS patterns ("outfiles\*.*" is every file of outfiles),
// expanded here, in any letter case. Only regular files are packed, never
// through a link, under their names as on disk (the bytes as they are),
// without directories; what is left out is named with a line. A file the
// archive cannot hold without ZIP64 (4 GiB, or an archive past 4 GiB or
// 65,535 files) is left out too: a DOS board cannot read ZIP64.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "archivers.h"
#include "files/dos_path.h"
#include "files/file_system.h"
#include "host/console.h"
#include "host/context.h"
#include "host/work_files.h"

namespace zep {
namespace {

constexpr zip_uint32_t kDosArchiveBit = 0x20;
constexpr zip_uint32_t kDosReadOnlyBit = 0x01;
// What a plain (not ZIP64) archive holds: sizes and offsets below 4 GiB,
// at most 65,535 entries.
constexpr uint64_t kPlainLimit = 0xFFFFFFFFULL;
constexpr uint64_t kPlainEntries = 0xFFFF;
// What an entry costs in the archive beyond its data, its name twice
// excepted (local and central headers, the end record's share), and what
// deflate may add to data it cannot make smaller.
constexpr uint64_t kEntryOverhead = 30 + 46 + 22;
uint64_t WorstCaseSize(uint64_t size) { return size + size / 1000 + 1024; }

struct PackOptions {
  int level = 6;  // deflate level; 0 stores
  bool update = false;
  std::string archive;
  std::vector<std::string> names;
};

// The letters of one option word; false for one we do not know.
bool TakeOption(std::string_view word, PackOptions& opts) {
  for (size_t i = 1; i < word.size(); ++i) {
    char c = static_cast<char>(word[i] | 0x20);
    if (c == 'a') continue;
    if (c == 'u') {
      opts.update = true;
      continue;
    }
    if (c != 'e') return false;
    char how = i + 1 < word.size() ? static_cast<char>(word[i + 1] | 0x20) : 'x';
    if (i + 1 < word.size()) ++i;
    switch (how) {
      case 'x': opts.level = 9; break;
      case 'n': opts.level = 6; break;
      case 'f': opts.level = 3; break;
      case 's': opts.level = 1; break;
      case '0': opts.level = 0; break;
      default: return false;
    }
  }
  return true;
}

bool HasWildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

std::string LastComponent(std::string_view path) {
  size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string DirectoryOf(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(path.substr(0, slash));
}

std::string LowerAscii(std::string_view name) {
  std::string key;
  for (char c : name) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
  return key;
}

// The host path of the archive: the DOS name with ".ZIP" added when its
// last component has no extension, its directory found in any letter case.
std::string ArchivePath(const Context& ctx, std::string_view dos_name) {
  std::string host = HostPath(ctx, dos_name);
  if (LastComponent(host).find('.') == std::string::npos) host += ".ZIP";
  return PathToCreate(host);
}

// The whole of a regular file, read without following a link and without
// blocking on a FIFO that took its place; nullopt with errno set otherwise
// (ELOOP for a link, EINVAL for what is not a regular file).
std::optional<std::string> ReadRegularFile(const std::string& path, struct stat* st) {
  int fd = Fs().Open(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  std::string data;
  int error = 0;
  if (Fs().Fstat(fd, st) != 0) {
    error = errno;
  } else if (!S_ISREG(st->st_mode)) {
    error = EINVAL;
  } else {
    data.resize(static_cast<size_t>(st->st_size));
    size_t have = 0;
    for (;;) {
      if (have == data.size()) data.resize(have + 65536);  // it grew meanwhile
      ssize_t r = Fs().Read(fd, data.data() + have, data.size() - have, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        error = errno;
        break;
      }
      if (r == 0) break;
      have += static_cast<size_t>(r);
    }
    data.resize(have);
  }
  Fs().Close(fd);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return data;
}

struct Packed {
  std::string path;  // host path of the file
  std::string name;  // its name in the archive
};

class Packer {
 public:
  Packer(Context& ctx, std::string archive) : ctx_(ctx), archive_(std::move(archive)) {}

  // What the archive holds already (-u): its size counts against the bound.
  void Holds(uint64_t bytes, uint64_t entries) {
    total_ = bytes;
    entries_ = entries;
  }

  // Adds the files one command-line word names.
  void AddName(std::string_view name_arg) {
    std::vector<std::string> paths;
    if (HasWildcard(name_arg)) {
      paths = ListPattern(ctx_, name_arg);
    } else {
      auto found = FindEntry(HostPath(ctx_, name_arg));
      struct stat st;
      if (found && Fs().Stat(*found, &st, false) == 0 && S_ISDIR(st.st_mode)) {
        paths = ListMatching(*found, "*.*");
        for (auto& p : paths) p = *found + "/" + p;
      } else if (found) {
        paths.push_back(*found);
      } else {
        LeftOut(std::string(name_arg), "not found");
        return;
      }
    }
    for (const auto& p : paths) AddFile(p);
  }

  const std::vector<Packed>& Files() const { return files_; }
  bool Warning() const { return warning_; }
  void Line(std::string_view text) { ctx_.con.WriteLn(text); }
  void LeftOut(const std::string& name, std::string_view why) {
    Line("  Left out: " + name + " (" + std::string(why) + ")");
    warning_ = true;
  }

 private:
  void AddFile(const std::string& path) {
    std::string name = LastComponent(path);
    struct stat st;
    if (Fs().Stat(path, &st, false) != 0) {
      LeftOut(name, std::string("cannot be read: ") + std::strerror(errno));
      return;
    }
    if (IsArchiveItself(path, name)) return;
    if (S_ISLNK(st.st_mode)) return LeftOut(name, "a link: never followed");
    if (S_ISDIR(st.st_mode)) return;  // no directories in league archives
    if (!S_ISREG(st.st_mode)) return LeftOut(name, "not a regular file");
    const auto size = static_cast<uint64_t>(st.st_size);
    if (size >= kPlainLimit) return LeftOut(name, "4 GiB or more: too large for the archive");
    const uint64_t cost = WorstCaseSize(size) + kEntryOverhead + 2 * name.size();
    if (total_ + cost > kPlainLimit || entries_ + 1 > kPlainEntries) {
      return LeftOut(name, "the archive would pass 4 GiB or 65,535 files");
    }
    if (!names_.insert(LowerAscii(name)).second) {
      return LeftOut(name, "a file of that name is already in the archive");
    }
    total_ += cost;
    ++entries_;
    files_.push_back({path, name});
  }

  // The archive being replaced, or a work file of an earlier run cut short.
  bool IsArchiveItself(const std::string& path, const std::string& name) const {
    if (DirectoryOf(path) != DirectoryOf(archive_)) return false;
    std::string own = LastComponent(archive_);
    if (SameNameIgnoringCase(name, own)) return true;
    return name.size() == own.size() + 7 && name.compare(0, own.size() + 1, own + ".") == 0;
  }

  Context& ctx_;
  std::string archive_;
  std::vector<Packed> files_;
  std::set<std::string> names_;
  uint64_t total_ = 0, entries_ = 0;
  bool warning_ = false;
};

uint32_t Get16(const std::string& s, size_t at) {
  return static_cast<uint8_t>(s[at]) | static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 8;
}
uint32_t Get32(const std::string& s, size_t at) { return Get16(s, at) | Get16(s, at + 2) << 16; }

// Clears the "name is UTF-8" flag (bit 11) in every header: the names are
// the bytes of the files' names, which a DOS board reads as CP437.
// libzip sets it on any name that reads as UTF-8. False when the archive
// is not laid out as libzip writes it.
bool ClearUtf8Flags(std::string& zip) {
  constexpr uint32_t kUtf8Flag = 0x0800;
  if (zip.size() < 22 || Get32(zip, zip.size() - 22) != 0x06054b50) return false;
  const size_t end = zip.size() - 22;
  size_t at = Get32(zip, end + 16);
  for (uint32_t n = Get16(zip, end + 10); n > 0; --n) {
    if (at + 46 > end || Get32(zip, at) != 0x02014b50) return false;
    const size_t local = Get32(zip, at + 42);
    if (local + 30 > end || Get32(zip, local) != 0x04034b50) return false;
    zip[at + 9] = static_cast<char>(static_cast<uint8_t>(zip[at + 9]) & ~(kUtf8Flag >> 8));
    zip[local + 7] = static_cast<char>(static_cast<uint8_t>(zip[local + 7]) & ~(kUtf8Flag >> 8));
    at += 46 + Get16(zip, at + 28) + Get16(zip, at + 30) + Get16(zip, at + 32);
  }
  return true;
}

// A libzip buffer source holding a copy of bytes (libzip frees it).
zip_source_t* BufferOf(const std::string& bytes, zip_error_t* ze) {
  // An empty buffer is never handed to libzip to free: it keeps no data of
  // length 0 and would leave the allocation behind.
  if (bytes.empty()) return zip_source_buffer_create(nullptr, 0, 0, ze);
  void* copy = std::malloc(bytes.size());
  if (copy == nullptr) {
    zip_error_set(ze, ZIP_ER_MEMORY, 0);
    return nullptr;
  }
  std::memcpy(copy, bytes.data(), bytes.size());
  zip_source_t* src = zip_source_buffer_create(copy, bytes.size(), 1, ze);
  if (src == nullptr) std::free(copy);
  return src;
}

// The archive as libzip built it in memory (on top of the old archive's
// bytes for -u), or empty after a line saying why.
std::optional<std::string> BuildArchive(Packer& packer, const std::string& archive,
                                        const std::string* old, int level, int& code) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* buffer = old != nullptr ? BufferOf(*old, &ze) : zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* za = buffer == nullptr ? nullptr
                                : zip_open_from_source(buffer, old != nullptr ? ZIP_CHECKCONS : ZIP_TRUNCATE, &ze);
  if (za == nullptr) {
    const bool damaged = old != nullptr && buffer != nullptr;
    packer.Line("PKZIP: " + std::string(damaged ? "cannot add to " : "cannot create ") + archive + ": " +
                zip_error_strerror(&ze));
    zip_error_fini(&ze);
    if (buffer != nullptr) zip_source_free(buffer);
    code = damaged ? kZipBadArchive : kZipWriteFailed;
    return std::nullopt;
  }
  zip_error_fini(&ze);
  zip_source_keep(buffer);
  auto fail = [&](const std::string& why, int with) {
    packer.Line(why);
    zip_discard(za);
    zip_source_free(buffer);
    code = with;
    return std::nullopt;
  };
  int added = 0;
  for (const auto& f : packer.Files()) {
    struct stat st;
    auto data = ReadRegularFile(f.path, &st);
    if (!data) {
      packer.LeftOut(f.name, errno == ELOOP  ? "a link: never followed"
                             : errno == EINVAL ? "not a regular file"
                                               : std::string("cannot be read: ") + std::strerror(errno));
      continue;
    }
    if (data->size() >= kPlainLimit) {
      packer.LeftOut(f.name, "4 GiB or more: too large for the archive");
      continue;
    }
    zip_error_init(&ze);
    zip_source_t* src = BufferOf(*data, &ze);
    zip_error_fini(&ze);
    data.reset();
    // The name goes in as its bytes (libzip refuses a name said to be
    // CP437 that reads as UTF-8; the flag it then sets is cleared below).
    const zip_int64_t there = old != nullptr ? zip_name_locate(za, f.name.c_str(), ZIP_FL_NOCASE | ZIP_FL_ENC_RAW) : -1;
    zip_int64_t idx = -1;
    if (there < 0 && zip_get_num_entries(za, 0) >= static_cast<zip_int64_t>(kPlainEntries)) {
      if (src != nullptr) zip_source_free(src);
      packer.LeftOut(f.name, "the archive would pass 4 GiB or 65,535 files");
      continue;
    }
    if (src != nullptr && there >= 0) {
      auto at = static_cast<zip_uint64_t>(there);
      const char* was = zip_get_name(za, at, ZIP_FL_ENC_RAW);
      const std::string before = was != nullptr ? was : f.name;
      if (zip_file_replace(za, at, src, 0) != 0) {
        zip_source_free(src);
      } else if (before == f.name || zip_file_rename(za, at, f.name.c_str(), ZIP_FL_ENC_GUESS) == 0) {
        idx = there;
      }
    } else if (src != nullptr) {
      idx = zip_file_add(za, f.name.c_str(), src, ZIP_FL_ENC_GUESS);
      if (idx < 0) zip_source_free(src);
    }
    if (idx < 0) {
      return fail("PKZIP: cannot add " + f.path + ": " + zip_strerror(za), kZipWriteFailed);
    }
    auto i = static_cast<zip_uint64_t>(idx);
    zip_set_file_compression(za, i, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(level));
    zip_file_set_mtime(za, i, st.st_mtime, 0);
    zip_uint32_t attr = kDosArchiveBit;
    if ((st.st_mode & S_IWUSR) == 0) attr |= kDosReadOnlyBit;
    zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, attr);
    packer.Line("  Adding: " + f.name);
    ++added;
  }
  if (added == 0) {
    zip_discard(za);
    zip_source_free(buffer);
    code = kZipNothingToDo;
    return std::nullopt;
  }
  if (zip_close(za) != 0) {
    return fail(std::string("PKZIP: cannot pack for ") + archive + ": " + zip_strerror(za), kZipWriteFailed);
  }
  std::string bytes;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_source_stat(buffer, &st) == 0 && zip_source_open(buffer) == 0) {
    bytes.resize(static_cast<size_t>(st.size));
    zip_int64_t n = zip_source_read(buffer, bytes.data(), bytes.size());
    zip_source_close(buffer);
    if (n != static_cast<zip_int64_t>(bytes.size())) bytes.clear();
  }
  zip_source_free(buffer);
  if (bytes.empty() || !ClearUtf8Flags(bytes)) {
    packer.Line("PKZIP: cannot pack for " + archive);
    code = kZipWriteFailed;
    return std::nullopt;
  }
  return bytes;
}

// A work file beside the archive, created new: "<archive>.XXXXXX".
int CreateWorkFile(const std::string& archive, std::string* work) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    *work = archive + ".";
    for (int i = 0; i < 6; ++i) *work += kLetters[pick() % (sizeof kLetters - 1)];
    int fd = Fs().Open(*work, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes the archive beside its final name, on the disk, then renames it
// into place (the name on the disk too: zepibbs empties the outgoing
// directory once pkzip has succeeded). A kill on the way leaves the old
// archive or the new one whole; a termination leaves no work file.
int WriteArchive(Packer& packer, const std::string& archive, const std::string& bytes) {
  // What a killed run left of this archive's work files goes first.
  const std::string work_dir = DirectoryOf(archive);
  const std::string base = archive.substr(archive.rfind('/') + 1) + ".";
  RemoveStaleWorkFiles(work_dir, [&base](std::string_view n) { return IsWorkFileName(n, base); });
  std::string work;
  WorkFileGuard guard;
  int fd = -1;
  {
    // Created and locked under the directory's shared lock, so a sweep of
    // another run never takes it for a stale one.
    WorkDirLock dir_lock(work_dir, false);
    fd = CreateWorkFile(archive, &work);
    if (fd >= 0) {
      guard = WorkFileGuard(work);
      guard.Lock(fd);
    }
  }
  if (fd < 0) {
    packer.Line("PKZIP: cannot create " + archive + ": " + std::strerror(errno));
    return kZipWriteFailed;
  }
  int error = WriteFully(fd, bytes.data(), bytes.size(), -1);
  if (error == 0 && Fs().Sync(fd) != 0) error = errno;
  if (Fs().Close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && Fs().Rename(work, archive) != 0) error = errno;
  if (error != 0) {
    Fs().Unlink(work);
    guard.Release();
    packer.Line("PKZIP: cannot write " + archive + ": " + std::strerror(error));
    return kZipWriteFailed;
  }
  guard.Release();
  int dir = Fs().Open(DirectoryOf(archive), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir >= 0) {
    Fs().Sync(dir);
    Fs().Close(dir);
  }
  return kZipOk;
}

}  // namespace

std::optional<std::vector<ArchiveMember>> ReadArchiveMembers(const std::string& host_path) {
  struct stat st;
  auto bytes = ReadRegularFile(host_path, &st);
  if (!bytes) return std::nullopt;
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = BufferOf(*bytes, &ze);
  bytes.reset();
  zip_t* za = src == nullptr ? nullptr : zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
  zip_error_fini(&ze);
  if (za == nullptr) {
    if (src != nullptr) zip_source_free(src);
    return std::nullopt;
  }
  std::vector<ArchiveMember> out;
  const zip_int64_t n = zip_get_num_entries(za, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t zs;
    zip_stat_init(&zs);
    if (zip_stat_index(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &zs) != 0 || zs.name == nullptr) continue;
    out.push_back({zs.name, zs.size, zs.crc});
  }
  zip_discard(za);
  return out;
}

std::optional<ArchiveMember> MemberForFile(const std::string& host_path, const std::string& name) {
  struct stat st;
  auto data = ReadRegularFile(host_path, &st);
  if (!data) return std::nullopt;
  uLong crc = crc32(0L, Z_NULL, 0);
  for (size_t at = 0; at < data->size();) {
    const auto n = static_cast<uInt>(std::min<size_t>(data->size() - at, 1U << 30));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data->data() + at), n);
    at += n;
  }
  return ArchiveMember{name, data->size(), static_cast<uint32_t>(crc)};
}

bool IsPkzipOption(std::string_view word) {
  PackOptions opts;
  return word.size() > 1 && word[0] == '-' && TakeOption(word, opts);
}

int Pkzip(Context& ctx) {
  PackOptions opts;
  for (const auto& a : ctx.args) {
    if (a.size() > 1 && a[0] == '-' && opts.archive.empty()) {
      if (!TakeOption(a, opts)) {
        ctx.con.WriteLn("PKZIP: unknown option " + a);
        return kZipBadCommand;
      }
    } else if (opts.archive.empty()) {
      opts.archive = a;
    } else {
      opts.names.push_back(a);
    }
  }
  if (opts.archive.empty()) {
    ctx.con.WriteLn("Usage: pkzip [-a] [-u] [-e[x|n|f|s|0]] <archive> [<files>...]");
    return kZipBadCommand;
  }
  if (opts.names.empty()) opts.names.push_back("*.*");

  // The archive to add to: the one of that name in any letter case.
  std::string archive = ArchivePath(ctx, opts.archive);
  std::optional<std::string> old;
  if (opts.update) {
    const std::string there = FindEntry(archive).value_or(archive);
    struct stat st;
    if (Fs().Stat(there, &st, false) == 0) {
      old = ReadRegularFile(there, &st);
      if (!old) {
        ctx.con.WriteLn("PKZIP: cannot add to " + there + ": " + std::strerror(errno == EINVAL ? EISDIR : errno));
        return kZipBadArchive;
      }
    }
  }
  ctx.con.WriteLn((old ? "Updating ZIP: " : "Creating ZIP: ") + archive);
  Packer packer(ctx, archive);
  if (old) packer.Holds(old->size(), 0);
  for (const auto& name_arg : opts.names) packer.AddName(name_arg);
  int code = kZipOk;
  std::optional<std::string> bytes;
  if (!packer.Files().empty()) bytes = BuildArchive(packer, archive, old ? &*old : nullptr, opts.level, code);
  if (!bytes && (packer.Files().empty() || code == kZipNothingToDo)) {
    ctx.con.WriteLn("PKZIP: Nothing to do!");
    return kZipNothingToDo;
  }
  if (!bytes) return code;
  old.reset();
  code = WriteArchive(packer, archive, *bytes);
  if (code != kZipOk) return code;
  RemoveCaseTwins(archive);
  return packer.Warning() ? kZipWarning : kZipOk;
}

}  // namespace zep
