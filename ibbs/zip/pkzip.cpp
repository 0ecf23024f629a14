// pkzip: packs files into a new ZIP archive that a DOS board can unpack.
//
//   pkzip [-a] [-e[x|n|f|s|0]] <archive> [<file or pattern>...]
//
// The archive (".ZIP" is added to a name without an extension) is always
// built new: an archive of that name from an earlier run is replaced whole,
// never updated, so a mailer that keeps sent attachments never sends stale
// files again. It is built in memory (a league's archive is a few MB), then
// written beside its final name and renamed into place.
// Patterns are DOS patterns ("outfiles\*.*" is every file of outfiles),
// expanded here, in any letter case. Only regular files are packed, under
// their names as on disk, without directories.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <optional>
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

struct PackOptions {
  int level = 6;  // deflate level; 0 stores
  std::string archive;
  std::vector<std::string> names;
};

// The letters of one option word; false for one we do not know.
bool TakeOption(std::string_view word, PackOptions& opts) {
  for (size_t i = 1; i < word.size(); ++i) {
    char c = static_cast<char>(word[i] | 0x20);
    if (c == 'a') continue;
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

// The host path of the archive: the DOS name with ".ZIP" added when its
// last component has no extension, its directory found in any letter case.
std::string ArchivePath(const Context& ctx, std::string_view dos_name) {
  std::string host = HostPath(ctx, dos_name);
  if (LastComponent(host).find('.') == std::string::npos) host += ".ZIP";
  return PathToCreate(host);
}

struct Packed {
  std::string path;  // host path of the file
  std::string name;  // its name in the archive
};

class Packer {
 public:
  Packer(Context& ctx, std::string archive) : ctx_(ctx), archive_(std::move(archive)) {}

  // Adds the files one command-line word names.
  void AddName(std::string_view name_arg) {
    std::vector<std::string> paths;
    if (HasWildcard(name_arg)) {
      paths = ListPattern(ctx_, name_arg);
    } else {
      auto found = FindEntry(HostPath(ctx_, name_arg));
      struct stat st;
      if (found && stat(found->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        paths = ListMatching(*found, "*.*");
        for (auto& p : paths) p = *found + "/" + p;
      } else if (found) {
        paths.push_back(*found);
      } else {
        Line(std::string("  File not found: ") + std::string(name_arg));
        warning_ = true;
        return;
      }
    }
    for (const auto& p : paths) AddFile(p);
  }

  const std::vector<Packed>& Files() const { return files_; }
  bool Warning() const { return warning_; }
  void Line(std::string_view text) { ctx_.con.WriteLn(text); }

 private:
  void AddFile(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
      Line("  Cannot read: " + path);
      warning_ = true;
      return;
    }
    if (S_ISDIR(st.st_mode)) return;  // no directories in league archives
    std::string name = LastComponent(path);
    if (IsArchiveItself(path, name)) return;
    if (!S_ISREG(st.st_mode)) {
      Line("  Left out: " + name + " (not a regular file)");
      warning_ = true;
      return;
    }
    std::string key;
    for (char c : name) key += static_cast<char>(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
    if (!names_.insert(key).second) {
      Line("  Left out: " + name + " (a file of that name is already in the archive)");
      warning_ = true;
      return;
    }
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
  bool warning_ = false;
};

// Takes away an archive of that name left from an earlier run, so that
// nothing stale is sent when no new one could be built.
void RemoveStale(const std::string& archive) {
  struct stat st;
  if (lstat(archive.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(archive.c_str());
  RemoveCaseTwins(archive);
}

// The archive as libzip built it in memory, or empty after a line saying why.
std::optional<std::string> BuildArchive(Packer& packer, const std::string& archive, int level,
                                        int& code) {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* za = buffer == nullptr ? nullptr : zip_open_from_source(buffer, ZIP_TRUNCATE, &ze);
  if (za == nullptr) {
    packer.Line("PKZIP: cannot create " + archive + ": " + zip_error_strerror(&ze));
    zip_error_fini(&ze);
    if (buffer != nullptr) zip_source_free(buffer);
    code = kZipWriteFailed;
    return std::nullopt;
  }
  zip_error_fini(&ze);
  zip_source_keep(buffer);
  for (const auto& f : packer.Files()) {
    zip_source_t* src = zip_source_file(za, f.path.c_str(), 0, -1);
    zip_int64_t idx = src == nullptr ? -1 : zip_file_add(za, f.name.c_str(), src, ZIP_FL_ENC_CP437);
    if (idx < 0) {
      if (src != nullptr) zip_source_free(src);
      packer.Line("PKZIP: cannot add " + f.path + ": " + zip_strerror(za));
      zip_discard(za);
      zip_source_free(buffer);
      code = kZipCannotRead;
      return std::nullopt;
    }
    auto i = static_cast<zip_uint64_t>(idx);
    zip_set_file_compression(za, i, level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             static_cast<zip_uint32_t>(level));
    zip_uint32_t attr = kDosArchiveBit;
    if (access(f.path.c_str(), W_OK) != 0) attr |= kDosReadOnlyBit;
    zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_DOS, attr);
    packer.Line("  Adding: " + f.name);
  }
  if (zip_close(za) != 0) {
    int zcode = zip_error_code_zip(zip_get_error(za));
    packer.Line(std::string("PKZIP: cannot pack for ") + archive + ": " + zip_strerror(za));
    zip_discard(za);
    zip_source_free(buffer);
    code = zcode == ZIP_ER_READ || zcode == ZIP_ER_OPEN ? kZipCannotRead : kZipWriteFailed;
    return std::nullopt;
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
  if (bytes.empty()) {
    packer.Line("PKZIP: cannot pack for " + archive);
    code = kZipWriteFailed;
    return std::nullopt;
  }
  return bytes;
}

// Writes the archive beside its final name, on the disk, then renames it
// into place (the name on the disk too: zepibbs empties the outgoing
// directory once pkzip has succeeded). A termination on the way leaves no
// work file.
int WriteArchive(Packer& packer, const std::string& archive, int level) {
  int code = kZipOk;
  auto bytes = BuildArchive(packer, archive, level, code);
  if (!bytes) return code;
  // What a killed run left of this archive's work files goes first.
  const std::string base = archive.substr(archive.rfind('/') + 1) + ".";
  RemoveStaleWorkFiles(DirectoryOf(archive), [&base](std::string_view n) { return IsWorkFileName(n, base); });
  std::string work = archive + ".XXXXXX";
  WorkFileGuard guard;
  int fd = CreateLockedWorkFile(work, guard);
  if (fd < 0) {
    packer.Line("PKZIP: cannot create " + archive + ": " + std::strerror(errno));
    return kZipWriteFailed;
  }
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  int error = WriteFully(fd, bytes->data(), bytes->size(), -1);
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(work.c_str(), archive.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(work.c_str());
    guard.Release();
    packer.Line("PKZIP: cannot write " + archive + ": " + std::strerror(error));
    return kZipWriteFailed;
  }
  guard.Release();
  int dir = open(DirectoryOf(archive).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return kZipOk;
}

}  // namespace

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
    ctx.con.WriteLn("Usage: pkzip [-a] [-e[x|n|f|s|0]] <archive> [<files>...]");
    return kZipBadCommand;
  }
  if (opts.names.empty()) opts.names.push_back("*.*");

  std::string archive = ArchivePath(ctx, opts.archive);
  ctx.con.WriteLn("Creating ZIP: " + archive);
  Packer packer(ctx, archive);
  for (const auto& name_arg : opts.names) packer.AddName(name_arg);
  if (packer.Files().empty()) {
    RemoveStale(archive);
    ctx.con.WriteLn("PKZIP: Nothing to do!");
    return kZipNothingToDo;
  }
  int code = WriteArchive(packer, archive, opts.level);
  if (code != kZipOk) {
    RemoveStale(archive);
    return code;
  }
  RemoveCaseTwins(archive);
  return packer.Warning() ? kZipWarning : kZipOk;
}

}  // namespace zep
