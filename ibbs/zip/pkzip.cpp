// pkzip: packs files into a ZIP archive that a DOS board can unpack.
//
//   pkzip [-a] [-u] [-e[x|n|f|s|0]] <archive> [<file or pattern>...]
//
// The archive (".ZIP" is added to a name without an extension) is built new:
// an archive of that name from an earlier run is replaced whole. With -u the
// files are added to the archive that is there (one of the same name, in any
// letter case, is replaced by the file); without one, -u builds it new.
// When there is nothing to pack, or the new archive cannot be built, an
// archive that is there stays as it is. The archive is written beside its
// final name, its files deflated in pieces on all the machine's cores (up
// to five), then renamed into place, so a kill leaves the old or the new
// archive whole.
// Patterns are DOS patterns ("outfiles\*.*" is every file of outfiles),
// expanded here, in any letter case. Only regular files are packed, never
// through a link, under their names as on disk (the bytes as they are),
// without directories; what is left out is named with a line (so is a file
// whose name a board would unpack as another: one holding '\' or ':'). A file the
// archive cannot hold without ZIP64 (4 GiB, or an archive past 4 GiB or
// 65,535 files) is left out too: a DOS board cannot read ZIP64.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <deque>
#include <future>
#include <memory>
#include <thread>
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
#include "entry_name.h"
#include "parallel_deflate.h"
#include "task_pool.h"
#include "files/dos_path.h"
#include "files/file_system.h"
#include "host/console.h"
#include "host/context.h"
#include "host/work_files.h"
#include "zip_writer.h"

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
    if (!PacksAsItself(name)) {
      return LeftOut(ShownName(name), "a name a board would unpack as another: \\ or : in it");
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

// libdeflate's level for a pkzip level: 10 for -ex, smaller than zlib's 9
// on a league's files; the others as they are.
int LibdeflateLevel(int level) { return level >= 9 ? 10 : level; }

// The archive, written entry by entry into a work file beside its final
// name, then put on the disk and renamed into place (the name on the disk
// too: zepibbs empties the outgoing directory once pkzip has succeeded). A
// kill on the way leaves the old archive or the new one whole; a
// termination leaves no work file. Every file is deflated in pieces on
// the pool's threads. Memory stays bounded whatever the files: small files
// are read whole, several at once in flight (at most kHeldMax bytes held),
// a larger one is deflated as it is read, a few pieces ahead of the one
// being written.
class ArchiveBuilder {
 public:
  ArchiveBuilder(Packer& packer, std::string archive, int level)
      : packer_(packer),
        archive_(std::move(archive)),
        level_(level),
        pool_(std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMostThreads)) {}
  ~ArchiveBuilder() {
    for (Item& item : pending_) {
      for (auto& piece : item.pieces) piece.wait();
    }
    if (fd_ >= 0) {
      Fs().Close(fd_);
      Fs().Unlink(work_);
      guard_.Release();
    }
  }

  // Creates the work file, at the first entry to write; false after a line.
  bool Start() {
    if (writer_) return true;
    // What a killed run left of this archive's work files goes first.
    const std::string work_dir = DirectoryOf(archive_);
    const std::string base = archive_.substr(archive_.rfind('/') + 1) + ".";
    RemoveStaleWorkFiles(work_dir, [&base](std::string_view n) { return IsWorkFileName(n, base); });
    {
      // Created and locked under the directory's shared lock, so a sweep of
      // another run never takes it for a stale one.
      WorkDirLock dir_lock(work_dir, false);
      fd_ = CreateWorkFile(archive_, &work_);
      if (fd_ >= 0) {
        guard_ = WorkFileGuard(work_);
        guard_.Lock(fd_);
      }
    }
    if (fd_ < 0) {
      packer_.Line("PKZIP: cannot create " + archive_ + ": " + std::strerror(errno));
      code_ = kZipWriteFailed;
      return false;
    }
    writer_.emplace(fd_);
    return true;
  }

  // The entries of the archive being updated that no new file replaces,
  // their stored bytes copied as they are. False after a line.
  bool KeepOld(zip_t* old, const std::set<std::string>& replaced) {
    const zip_int64_t n = zip_get_num_entries(old, 0);
    if (n > 0 && !Start()) return false;
    std::vector<char> buf(kChunk);
    for (zip_int64_t i = 0; i < n; ++i) {
      const auto at = static_cast<zip_uint64_t>(i);
      zip_stat_t st;
      zip_stat_init(&st);
      if (zip_stat_index(old, at, ZIP_FL_ENC_RAW, &st) != 0 || st.name == nullptr) return Damaged(old);
      if (replaced.count(LowerAscii(st.name)) != 0) continue;
      if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
        packer_.Line("PKZIP: cannot add to " + archive_ + ": " + st.name + " is encrypted");
        code_ = kZipBadArchive;
        return false;
      }
      ZipEntryInfo e;
      e.name = st.name;
      e.method = static_cast<uint16_t>(st.comp_method);
      e.crc = st.crc;
      e.size = static_cast<uint32_t>(st.size);
      e.compressed = static_cast<uint32_t>(st.comp_size);
      DosTimeOf(st.mtime, &e.dos_time, &e.dos_date);
      zip_uint8_t opsys = 0;
      zip_uint32_t attr = kDosArchiveBit;
      if (zip_file_get_external_attributes(old, at, 0, &opsys, &attr) == 0 && opsys != ZIP_OPSYS_DOS) {
        attr = kDosArchiveBit;
      }
      e.attributes = attr;
      zip_file_t* zf = zip_fopen_index(old, at, ZIP_FL_COMPRESSED);
      if (zf == nullptr) return Damaged(old);
      int error = writer_->Begin(e);
      uint64_t copied = 0;
      while (error == 0) {
        zip_int64_t got = zip_fread(zf, buf.data(), buf.size());
        if (got < 0) {
          zip_fclose(zf);
          return Damaged(old);
        }
        if (got == 0) break;
        copied += static_cast<uint64_t>(got);
        error = writer_->Data(buf.data(), static_cast<size_t>(got));
      }
      zip_fclose(zf);
      if (error == 0 && copied != st.comp_size) return Damaged(old);
      if (error == 0) error = writer_->End(e);
      if (error != 0) return WriteFailed(error);
    }
    return true;
  }

  // The new files, in order. False after a line.
  bool AddNew() {
    for (const auto& f : packer_.Files()) {
      if (!Queue(f)) return false;
    }
    while (!pending_.empty()) {
      if (!Complete()) return false;
    }
    return true;
  }

  size_t Added() const { return added_; }
  // Old entries kept or new files added: there is an archive to write.
  bool HasEntries() const { return writer_ && writer_->Entries() > 0; }
  int Code() const { return code_; }

  // The central directory, the work file on the disk and renamed into
  // place. The code.
  int Commit() {
    int error = writer_->Finish();
    if (error == 0 && Fs().Sync(fd_) != 0) error = errno;
    if (Fs().Close(fd_) != 0 && error == 0) error = errno;
    fd_ = -1;
    if (error == 0 && Fs().Rename(work_, archive_) != 0) error = errno;
    if (error != 0) {
      Fs().Unlink(work_);
      guard_.Release();
      packer_.Line("PKZIP: cannot write " + archive_ + ": " + std::strerror(error));
      return kZipWriteFailed;
    }
    guard_.Release();
    int dir = Fs().Open(DirectoryOf(archive_), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
      Fs().Sync(dir);
      Fs().Close(dir);
    }
    return kZipOk;
  }

 private:
  static constexpr size_t kChunk = 1 << 18;
  // Files up to kWholeMax are read whole and deflated in pieces; no more
  // than kHeldMax bytes (read and deflated) are held at once.
  static constexpr uint64_t kWholeMax = 4ULL << 20;
  static constexpr uint64_t kHeldMax = 12ULL << 20;
  static constexpr size_t kMostInFlight = 16;
  // What a file in flight holds beside its bytes and their deflated bytes.
  static constexpr uint64_t kItemOverhead = 64 << 10;
  // The pool's threads at most: each keeps a compressor, and level 10's
  // takes up to 8.8 MB on text (five of them, the files in flight and the
  // program itself stay under 64 MB).
  static constexpr size_t kMostThreads = kDeflatePiecesPerFile;

  // A new file on its way into the archive: read whole and being deflated
  // piece by piece, or left out (with why), in the order of the files.
  struct Item {
    const Packed* file;
    std::string left_out;  // why, when it is
    ZipEntryInfo info;
    uint64_t held = 0;
    std::shared_ptr<const std::string> data;  // kept to be stored when deflate does not pay
    std::vector<std::future<std::string>> pieces;
  };

  bool Damaged(zip_t* old) {
    packer_.Line("PKZIP: cannot add to " + archive_ + ": " + zip_strerror(old));
    code_ = kZipBadArchive;
    return false;
  }
  bool WriteFailed(int error) {
    packer_.Line("PKZIP: cannot write " + archive_ + ": " + std::strerror(error));
    code_ = kZipWriteFailed;
    return false;
  }

  // Opens a file to pack: a regular file, never through a link, without
  // blocking on a FIFO that took its place; -1 after its left-out reason.
  int OpenToPack(const Packed& f, struct stat* st, std::string* why) {
    int fd = Fs().Open(f.path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && Fs().Fstat(fd, st) != 0) error = errno;
    if (fd >= 0 && error == 0 && !S_ISREG(st->st_mode)) error = EINVAL;
    if (error == 0 && static_cast<uint64_t>(st->st_size) >= kPlainLimit) {
      *why = "4 GiB or more: too large for the archive";
    } else if (error != 0) {
      *why = error == ELOOP    ? "a link: never followed"
             : error == EINVAL ? "not a regular file"
                               : std::string("cannot be read: ") + std::strerror(error);
    }
    if (why->empty()) return fd;
    if (fd >= 0) Fs().Close(fd);
    return -1;
  }

  // Reads up to n bytes (what the file held when it was opened; a file that
  // grows meanwhile goes in as it was); the bytes read, or -1 with errno.
  static int64_t ReadUpTo(int fd, char* into, uint64_t n) {
    uint64_t have = 0;
    while (have < n) {
      ssize_t r = Fs().Read(fd, into + have, static_cast<size_t>(std::min<uint64_t>(n - have, kChunk)), -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return -1;
      if (r == 0) break;
      have += static_cast<uint64_t>(r);
    }
    return static_cast<int64_t>(have);
  }

  ZipEntryInfo InfoOf(const Packed& f, const struct stat& st) const {
    ZipEntryInfo e;
    e.name = f.name;
    DosTimeOf(st.st_mtime, &e.dos_time, &e.dos_date);
    e.attributes = kDosArchiveBit | ((st.st_mode & S_IWUSR) == 0 ? kDosReadOnlyBit : 0);
    return e;
  }

  bool Queue(const Packed& f) {
    struct stat st;
    Item item{&f, {}, {}, 0, {}, {}};
    int fd = OpenToPack(f, &st, &item.left_out);
    if (fd < 0) {
      pending_.push_back(std::move(item));
      return true;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    item.info = InfoOf(f, st);
    if (size > kWholeMax) {
      // Deflated as it is read, after the files before it.
      while (!pending_.empty()) {
        if (!Complete()) {
          Fs().Close(fd);
          return false;
        }
      }
      bool ok = Stream(fd, item);
      Fs().Close(fd);
      return ok;
    }
    const uint64_t held = 2 * size + kItemOverhead;
    while (!pending_.empty() && (pending_.size() >= kMostInFlight || held_ + held > kHeldMax)) {
      if (!Complete()) {
        Fs().Close(fd);
        return false;
      }
    }
    std::string data(static_cast<size_t>(size), '\0');
    const int64_t got = ReadUpTo(fd, data.data(), size);
    const int read_error = errno;
    Fs().Close(fd);
    if (got < 0) {
      item.left_out = std::string("cannot be read: ") + std::strerror(read_error);
      pending_.push_back(std::move(item));
      return true;
    }
    data.resize(static_cast<size_t>(got));
    item.held = held;
    held_ += held;
    item.info.crc = libdeflate_crc32(0, data.data(), data.size());
    item.info.size = static_cast<uint32_t>(data.size());
    item.data = std::make_shared<const std::string>(std::move(data));
    if (level_ > 0) {
      const size_t piece = DeflatePieceSize(item.data->size());
      for (size_t at = 0; at < item.data->size(); at += piece) {
        const size_t n = std::min(piece, item.data->size() - at);
        const bool last = at + n == item.data->size();
        item.pieces.push_back(pool_.Run([in = item.data, at, n, last, level = LibdeflateLevel(level_)] {
          return DeflatePiece(in->data() + at, n, level, last);
        }));
      }
    }
    pending_.push_back(std::move(item));
    return true;
  }

  // Writes the oldest item. False after a line.
  bool Complete() {
    Item item = std::move(pending_.front());
    pending_.pop_front();
    if (!item.left_out.empty()) {
      packer_.LeftOut(item.file->name, item.left_out);
      return true;
    }
    std::vector<std::string> deflated;
    uint64_t compressed = 0;
    bool made = !item.pieces.empty();
    for (auto& piece : item.pieces) {
      deflated.push_back(piece.get());
      made = made && !deflated.back().empty();
      compressed += deflated.back().size();
    }
    held_ -= item.held;
    // Stored when deflate cannot make it smaller (or could not be done).
    const bool store = !made || compressed >= item.data->size();
    item.info.method = store ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    item.info.compressed = static_cast<uint32_t>(store ? item.data->size() : compressed);
    return WriteEntry(item, [&](ZipEntryInfo&) {
      if (store) return writer_->Data(item.data->data(), item.data->size());
      for (const std::string& d : deflated) {
        if (int error = writer_->Data(d.data(), d.size()); error != 0) return error;
      }
      return 0;
    });
  }

  // Begin, the data (body: 0, an errno, or kLeftOut with the reason in
  // item.left_out), End, with the bound checked; false after a line.
  static constexpr int kLeftOut = -1;
  template <typename Body>
  bool WriteEntry(Item& item, Body body) {
    if (!Start()) return false;
    if (writer_->Entries() >= kPlainEntries) {
      packer_.LeftOut(item.file->name, "the archive would pass 4 GiB or 65,535 files");
      return true;
    }
    int error = writer_->Begin(item.info);
    if (error == 0) error = body(item.info);
    if (error == 0 && writer_->Offset() + 22 + kEntryOverhead > kPlainLimit) {
      item.left_out = "the archive would pass 4 GiB or 65,535 files";
      error = kLeftOut;
    }
    if (error == kLeftOut) {
      // Taken out again: the next entry starts where this one did.
      writer_->Rewind();
      Fs().Truncate(fd_, static_cast<int64_t>(writer_->Offset()));
      packer_.LeftOut(item.file->name, item.left_out);
      return true;
    }
    if (error == 0) error = writer_->End(item.info);
    if (error != 0) return WriteFailed(error);
    packer_.Line("  Adding: " + item.file->name);
    ++added_;
    return true;
  }

  // A file larger than kWholeMax, deflated piece by piece as it is read,
  // a few pieces ahead of the one written. False after a line.
  bool Stream(int fd, Item& item) {
    item.info.method = level_ == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
    struct stat st;
    if (Fs().Fstat(fd, &st) != 0) {
      packer_.LeftOut(item.file->name, std::string("cannot be read: ") + std::strerror(errno));
      return true;
    }
    const auto limit = static_cast<uint64_t>(st.st_size);
    const size_t piece = DeflatePieceSize(limit);
    return WriteEntry(item, [&](ZipEntryInfo& e) {
      uint64_t total = 0, written = 0;
      uint32_t crc = 0;
      std::deque<std::future<std::string>> ahead;
      // Writes the oldest piece deflated.
      auto write_oldest = [&]() -> int {
        const std::string d = ahead.front().get();
        ahead.pop_front();
        if (d.empty()) return ENOMEM;
        written += d.size();
        return writer_->Data(d.data(), d.size());
      };
      bool ended = false;
      while (!ended) {
        auto in = std::make_shared<std::string>(std::min<uint64_t>(limit - total, piece), '\0');
        const int64_t got = in->empty() ? 0 : ReadUpTo(fd, in->data(), in->size());
        if (got < 0) {
          item.left_out = std::string("cannot be read: ") + std::strerror(errno);
          return kLeftOut;
        }
        in->resize(static_cast<size_t>(got));
        total += static_cast<uint64_t>(got);
        crc = libdeflate_crc32(crc, in->data(), in->size());
        // A file that shrank since it was opened ends where its bytes do.
        ended = total == limit || in->size() < piece;
        if (e.method == ZIP_CM_STORE) {
          if (int error = writer_->Data(in->data(), in->size()); error != 0) return error;
          written += in->size();
          continue;
        }
        ahead.push_back(pool_.Run([in, ended, level = LibdeflateLevel(level_)] {
          return DeflatePiece(in->data(), in->size(), level, ended);
        }));
        while (ahead.size() > pool_.MostThreads() || (ended && !ahead.empty())) {
          if (int error = write_oldest(); error != 0) {
            for (auto& a : ahead) a.wait();
            return error;
          }
        }
      }
      e.crc = crc;
      e.size = static_cast<uint32_t>(total);
      e.compressed = static_cast<uint32_t>(written);
      return 0;
    });
  }

  Packer& packer_;
  std::string archive_;
  int level_;
  TaskPool pool_;
  std::string work_;
  WorkFileGuard guard_;
  int fd_ = -1;
  std::optional<ZipWriter> writer_;
  std::deque<Item> pending_;
  uint64_t held_ = 0;
  size_t added_ = 0;
  int code_ = kZipWriteFailed;
};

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
  // Read in pieces, never whole: a board's file may be hundreds of MB.
  int fd = Fs().Open(host_path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
  if (fd < 0) return std::nullopt;
  struct stat st;
  int error = 0;
  uint64_t size = 0;
  uint32_t crc = 0;
  if (Fs().Fstat(fd, &st) != 0) {
    error = errno;
  } else if (!S_ISREG(st.st_mode)) {
    error = EINVAL;
  } else {
    std::vector<char> buf(1 << 18);
    for (;;) {
      ssize_t r = Fs().Read(fd, buf.data(), buf.size(), -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) {
        error = errno;
        break;
      }
      if (r == 0) break;
      crc = libdeflate_crc32(crc, buf.data(), static_cast<size_t>(r));
      size += static_cast<uint64_t>(r);
    }
  }
  Fs().Close(fd);
  if (error != 0) {
    errno = error;
    return std::nullopt;
  }
  return ArchiveMember{name, size, crc};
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

  // The archive to add to: the one of that name in any letter case, read
  // through libzip from one descriptor.
  std::string archive = ArchivePath(ctx, opts.archive);
  int old_fd = -1;
  uint64_t old_size = 0;
  if (opts.update) {
    const std::string there = FindEntry(archive).value_or(archive);
    struct stat st;
    if (Fs().Stat(there, &st, false) == 0) {
      old_fd = Fs().Open(there, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0);
      int error = old_fd < 0 ? errno : 0;
      if (old_fd >= 0 && Fs().Fstat(old_fd, &st) != 0) error = errno;
      if (old_fd >= 0 && error == 0 && !S_ISREG(st.st_mode)) error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      if (error != 0) {
        if (old_fd >= 0) Fs().Close(old_fd);
        ctx.con.WriteLn("PKZIP: cannot add to " + there + ": " + std::strerror(error));
        return kZipBadArchive;
      }
      old_size = static_cast<uint64_t>(st.st_size);
    }
  }
  // The archive being updated, read through libzip from that descriptor.
  struct OldArchive {
    int fd;
    zip_t* za = nullptr;
    ~OldArchive() {
      if (za != nullptr) {
        zip_discard(za);
      } else if (fd >= 0) {
        Fs().Close(fd);
      }
    }
  } old{old_fd};
  ctx.con.WriteLn((old.fd >= 0 ? "Updating ZIP: " : "Creating ZIP: ") + archive);
  Packer packer(ctx, archive);
  if (old.fd >= 0) packer.Holds(old_size, 0);
  for (const auto& name_arg : opts.names) packer.AddName(name_arg);
  if (packer.Files().empty()) {
    ctx.con.WriteLn("PKZIP: Nothing to do!");
    return kZipNothingToDo;
  }
  if (old.fd >= 0) {
    int zerr = 0;
    old.za = zip_fdopen(old.fd, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
    if (old.za == nullptr) {
      zip_error_t ze;
      zip_error_init_with_code(&ze, zerr);
      ctx.con.WriteLn("PKZIP: cannot add to " + archive + ": " + zip_error_strerror(&ze));
      zip_error_fini(&ze);
      return kZipBadArchive;
    }
  }
  ArchiveBuilder builder(packer, archive, opts.level);
  if (old.za != nullptr) {
    std::set<std::string> replaced;
    for (const auto& f : packer.Files()) replaced.insert(LowerAscii(f.name));
    if (!builder.KeepOld(old.za, replaced)) return builder.Code();
  }
  if (!builder.AddNew()) return builder.Code();
  if (builder.Added() == 0 || !builder.HasEntries()) {
    ctx.con.WriteLn("PKZIP: Nothing to do!");
    return kZipNothingToDo;
  }
  int code = builder.Commit();
  if (code != kZipOk) return code;
  RemoveCaseTwins(archive);
  return packer.Warning() ? kZipWarning : kZipOk;
}

}  // namespace zep
