// pkunzip: unpacks a ZIP archive that another board sent.
//
//   pkunzip [-e] [-o] [-t] <archive> [<directory>]
//
// Every entry is written into the directory (the current one when none is
// named) under the last component of its name; -o overwrites files that are
// there (in any letter case), -t only tests the archive. An archive comes
// from outside, so an entry that is a link, a device or a directory, that
// has no usable name, is encrypted, or would go past what one archive may
// unpack is refused with a line, and the exit code says so. What was
// written before a refusal stays. Each file is written beside its final
// name and renamed into place, so a cut-short run never leaves half a file
// under a real name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archivers.h"
#include "entry_name.h"
#include "files/dir_listing.h"
#include "files/dos_path.h"
#include "files/file_system.h"
#include "host/console.h"
#include "host/context.h"
#include "host/work_files.h"
#include "inflate_ahead.h"
#include "pkunzip_layout.h"

namespace zep {
namespace {

constexpr zip_uint32_t kDosDirectoryBit = 0x10;
constexpr zip_uint32_t kDosVolumeBit = 0x08;
constexpr size_t kChunk = 1 << 16;
// Entries inflated ahead: each up to 32 MiB, 128 MiB held at most; larger
// ones are inflated as they are written, 64 KiB at a time.
constexpr uint64_t kAheadEntryMax = 32ULL << 20;
constexpr uint64_t kAheadBudget = 128ULL << 20;

// An entry inflated whole is written in pieces of at most this: for a
// write of 2 MiB or more the page cache takes 2 MiB pages, which come from
// the memory least used of all, and on a VM whose host took that memory
// back the kernel's clearing of them cost about 2.5 ms a MiB (measured),
// against 0.2 in pieces of 1 MiB.
constexpr size_t kWritePiece = 1 << 20;

int WriteInPieces(int fd, const char* data, size_t n) {
  for (size_t done = 0; done < n; done += kWritePiece) {
    if (const int err = WriteFully(fd, data + done, std::min(kWritePiece, n - done), -1); err != 0) return err;
  }
  return 0;
}

// Entries inflated at once, ahead of the one being written: two keep up
// with the disk (a league file inflates faster than it is written), and
// each more is another entry's buffers to fault in.
size_t AheadInFlight() { return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 2); }

struct UnpackOptions {
  bool overwrite = false;
  bool test_only = false;
  std::string archive;
  std::string target;
};

bool TakeOption(std::string_view word, UnpackOptions& opts) {
  for (size_t i = 1; i < word.size(); ++i) {
    switch (word[i] | 0x20) {
      case 'e': break;
      case 'o': opts.overwrite = true; break;
      case 't': opts.test_only = true; break;
      default: return false;
    }
  }
  return true;
}

std::string ErrorText(int code) {
  zip_error_t ze;
  zip_error_init_with_code(&ze, code);
  std::string text = zip_error_strerror(&ze);
  zip_error_fini(&ze);
  return text;
}

// Why an entry is not unpacked, from its stored name and attributes; empty
// when it may be.
std::string RefusalOf(zip_t* za, zip_uint64_t index, const zip_stat_t& st) {
  std::string_view stored = st.name != nullptr ? st.name : "";
  if (!stored.empty() && (stored.back() == '/' || stored.back() == '\\')) return "a directory";
  zip_uint8_t opsys = 0;
  zip_uint32_t attr = 0;
  if (zip_file_get_external_attributes(za, index, 0, &opsys, &attr) == 0) {
    if (opsys == ZIP_OPSYS_UNIX) {
      mode_t mode = static_cast<mode_t>(attr >> 16);
      if (S_ISLNK(mode)) return "a symbolic link";
      if (S_ISDIR(mode)) return "a directory";
      // A FIFO's type is what zip reading its standard input from a pipe
      // records (cat f | zip - -): its data is a file's like any other.
      if ((mode & S_IFMT) != 0 && !S_ISREG(mode) && !S_ISFIFO(mode)) return "not a regular file";
    }
    if ((attr & kDosDirectoryBit) != 0) return "a directory";
    if ((attr & kDosVolumeBit) != 0) return "a volume label";
  }
  if (!SafeEntryName(stored)) return "no usable file name";
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && st.encryption_method != ZIP_EM_NONE) {
    return "encrypted";
  }
  return {};
}

class Unpacker {
 public:
  Unpacker(Context& ctx, zip_t* za, const UnpackOptions& opts, const UnpackLimits& limits,
           std::string target)
      : ctx_(ctx), za_(za), opts_(opts), limits_(limits), target_(std::move(target)) {
    mode_t mask = umask(0);
    umask(mask);
    file_mode_ = 0666 & ~mask;
    // What a killed run left of its work files (a run still going keeps its own).
    RemoveStaleWorkFiles(target_, [](std::string_view n) { return IsWorkFileName(n, ".pkunzip-"); });
  }

  // Every file written, and its name, on the disk before pkunzip reports
  // success: zepibbs then deletes the archive, so a power cut must not
  // leave an empty file where it had one. (Until then the archive is there
  // to unpack again.) One pass at the end costs one journal commit, not
  // one per file.
  bool Sync() {
    bool ok = true;
    for (const auto& [folded, w] : written_) {
      int fd = open(w.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0 || fsync(fd) != 0) {
        Line("  Cannot write " + w.path + ": " + std::strerror(errno));
        ok = false;
      }
      if (fd >= 0) close(fd);
    }
    int fd = open(target_.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
    if (!ok) Worst(kUnzipWriteFailed);
    return ok;
  }

  int Run() {
    zip_int64_t count = zip_get_num_entries(za_, 0);
    const auto ahead_count = static_cast<zip_uint64_t>(std::min<uint64_t>(
        static_cast<uint64_t>(std::max<zip_int64_t>(count, 0)), limits_.entries));
    InflateAhead ahead(
        za_, ahead_count,
        [this](zip_uint64_t index, const zip_stat_t& st) {
          return st.size <= limits_.bytes && RefusalOf(za_, index, st).empty();
        },
        kAheadEntryMax, kAheadBudget, AheadInFlight());
    ahead_ = &ahead;
    for (zip_int64_t i = 0; i < count; ++i) {
      if (static_cast<uint64_t>(i) >= limits_.entries) {
        Line("  Stopped: the archive holds more than " + std::to_string(limits_.entries) +
             " entries");
        Worst(kUnzipRefused);
        break;
      }
      Entry(static_cast<zip_uint64_t>(i));
      if (stop_) break;
    }
    ahead_ = nullptr;
    if (!written_.empty()) Sync();
    return code_;
  }

 private:
  void Line(std::string_view text) { ctx_.con.WriteLn(text); }
  void Worst(int code) {
    // A damaged archive or a failed write outranks a refused entry.
    if (code_ == kZipOk || (code_ == kUnzipRefused && code != kUnzipRefused)) code_ = code;
  }

  // One entry; sets stop_ when the rest of the archive is not to be tried.
  void Entry(zip_uint64_t index) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za_, index, ZIP_FL_ENC_RAW, &st) != 0) {
      Line("  Damaged entry " + std::to_string(index + 1) + ": " + zip_strerror(za_));
      Worst(kUnzipDamaged);
      return;
    }
    std::string shown = ShownName(st.name != nullptr ? st.name : "");
    std::string refusal = RefusalOf(za_, index, st);
    if (!refusal.empty()) {
      Line("  Refused: " + shown + " (" + refusal + ")");
      Worst(kUnzipRefused);
      return;
    }
    uint64_t declared = (st.valid & ZIP_STAT_SIZE) != 0 ? st.size : 0;
    if (declared > limits_.bytes - unpacked_) {
      LimitLine();
      return;
    }
    std::string name = *SafeEntryName(st.name);
    if (opts_.test_only) {
      Test(index, st, shown, declared);
    } else {
      Extract(index, st, name, shown, declared);
    }
  }

  void LimitLine() {
    Line("  Stopped: the archive unpacks to more than " + std::to_string(limits_.bytes) +
         " bytes");
    Worst(kUnzipRefused);
    stop_ = true;
  }

  // Reads the entry's data: into whole(bytes, n) once where it was inflated
  // ahead (whole and checked), else into sink(bytes, n) piece by piece;
  // false after a line saying why it was not read whole, or not as its size
  // and CRC say (libzip does not check either for every kind of entry).
  template <typename Whole, typename Sink>
  bool ReadData(zip_uint64_t index, const std::string& shown, uint64_t declared, uint32_t crc,
                Whole whole, Sink sink) {
    if (ahead_ != nullptr) {
      if (std::optional<InflatedEntry> got = ahead_->Take(index)) {
        // Whole and checked: the size and CRC are the entry's.
        const size_t size = got->size;
        const bool written = whole(got->data(), size);
        ahead_->GiveBack(std::move(*got));
        if (!written) return false;
        unpacked_ += size;
        return true;
      }
    }
    zip_file_t* zf = zip_fopen_index(za_, index, 0);
    if (zf == nullptr) {
      Line("  Damaged: " + shown + ": " + zip_strerror(za_));
      Worst(kUnzipDamaged);
      return false;
    }
    std::vector<char> buf(kChunk);
    uint64_t got = 0;
    uLong sum = crc32(0, nullptr, 0);
    bool ok = true;
    for (;;) {
      zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
      if (n < 0) {
        Line("  Damaged: " + shown + ": " + zip_file_strerror(zf));
        Worst(kUnzipDamaged);
        ok = false;
        break;
      }
      if (n == 0) break;
      got += static_cast<uint64_t>(n);
      if (got > declared) {
        // More data than the entry's size says: never trust the rest.
        if (got > limits_.bytes - unpacked_) {
          LimitLine();
        } else {
          Line("  Damaged: " + shown + ": more data than its size");
          Worst(kUnzipDamaged);
        }
        ok = false;
        break;
      }
      sum = crc32(sum, reinterpret_cast<const Bytef*>(buf.data()), static_cast<uInt>(n));
      if (!sink(buf.data(), static_cast<size_t>(n))) {
        ok = false;
        break;
      }
    }
    zip_fclose(zf);
    if (ok && (got != declared || sum != crc)) {
      Line("  Damaged: " + shown + (got != declared ? ": less data than its size" : ": CRC error"));
      Worst(kUnzipDamaged);
      ok = false;
    }
    if (ok) unpacked_ += got;
    return ok;
  }

  void Test(zip_uint64_t index, const zip_stat_t& st, const std::string& shown, uint64_t declared) {
    auto nothing = [](const char*, size_t) { return true; };
    if (ReadData(index, shown, declared, st.crc, nothing, nothing)) {
      Line("  Testing: " + shown + "  OK");
    }
  }

  void Extract(zip_uint64_t index, const zip_stat_t& st, const std::string& name,
               const std::string& shown, uint64_t declared) {
    std::string final_path = target_ + "/" + name;
    if (!opts_.overwrite && FindEntry(final_path)) {
      Line("  Skipped: " + shown + " (exists; -o overwrites)");
      Worst(kUnzipRefused);
      return;
    }
    std::string work = target_ + "/.pkunzip-XXXXXX";
    WorkFileGuard guard;
    int fd = CreateLockedWorkFile(work, guard);
    if (fd < 0) {
      Line("  Cannot write in " + target_ + ": " + std::strerror(errno));
      Worst(kUnzipWriteFailed);
      stop_ = true;
      return;
    }
    int write_error = 0;
    bool read = ReadData(
        index, shown, declared, st.crc,
        [&](const char* p, size_t n) {
          write_error = WriteInPieces(fd, p, n);
          return write_error == 0;
        },
        [&](const char* p, size_t n) {
          write_error = WriteFully(fd, p, n, -1);
          return write_error == 0;
        });
    fchmod(fd, file_mode_);
    if ((st.valid & ZIP_STAT_MTIME) != 0) {
      struct timespec times[2] = {{st.mtime, 0}, {st.mtime, 0}};
      futimens(fd, times);
    }
    // Its writing to the disk starts now, behind the next entries (see Sync).
    if (read && write_error == 0) sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (close(fd) != 0 && write_error == 0 && read) write_error = errno;
    if (write_error != 0) {
      Line("  Cannot write " + final_path + ": " + std::strerror(write_error));
      Worst(kUnzipWriteFailed);
      stop_ = true;
    }
    if (!read || write_error != 0) {
      unlink(work.c_str());
      return;
    }
    if (rename(work.c_str(), final_path.c_str()) != 0) {
      Line("  Refused: " + shown + " (" + std::strerror(errno) + " in the way)");
      unlink(work.c_str());
      Worst(kUnzipRefused);
      return;
    }
    guard.Release();
    ListingAdded(target_, name);
    RemoveCaseTwins(final_path);
    // An earlier entry of this name in another letter case (or the same) is
    // gone now: one name, one file.
    auto [it, first] = written_.try_emplace(FoldCase(name), Written{final_path, name});
    if (!first) {
      Line("  Replaced: " + ShownName(it->second.name) + " by a later entry of the same name");
      it->second = Written{final_path, name};
    }
    Line(std::string(st.comp_method == ZIP_CM_STORE ? "  Extracting: " : "  Inflating: ") +
         name);
  }

  Context& ctx_;
  zip_t* za_;
  const UnpackOptions& opts_;
  UnpackLimits limits_;
  std::string target_;
  mode_t file_mode_ = 0644;
  uint64_t unpacked_ = 0;
  int code_ = kZipOk;
  bool stop_ = false;
  struct Written {
    std::string path, name;
  };
  std::map<std::string, Written> written_;  // by the name in lower case
  InflateAhead* ahead_ = nullptr;  // during Run
};

// Where libzip's reading of the central directory differs from ours (an
// archive with two of them, say): the first entry that differs, or empty.
std::string Disagreement(zip_t* za, const ArchiveLayout& layout) {
  zip_int64_t count = zip_get_num_entries(za, 0);
  if (count < 0 || static_cast<uint64_t>(count) != layout.entries.size()) {
    return "its central directory can be read in two ways";
  }
  for (size_t i = 0; i < layout.entries.size(); ++i) {
    const CentralEntry& e = layout.entries[i];
    zip_stat_t st;
    zip_stat_init(&st);
    constexpr zip_uint64_t kNeeded = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC;
    if (zip_stat_index(za, i, ZIP_FL_ENC_RAW, &st) != 0 || (st.valid & kNeeded) != kNeeded ||
        e.name != st.name || e.size != st.size || e.compressed != st.comp_size || e.crc != st.crc) {
      return ShownName(e.name) + ": its central directory can be read in two ways";
    }
  }
  return {};
}

// The archive as named, else with ".ZIP" added to a name without an
// extension, found in any letter case.
std::optional<std::string> FindArchive(const Context& ctx, std::string_view dos_name) {
  std::string host = HostPath(ctx, dos_name);
  if (auto found = FindEntry(host)) return found;
  size_t slash = host.rfind('/');
  if (host.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) {
    return FindEntry(host + ".ZIP");
  }
  return std::nullopt;
}

}  // namespace

bool IsPkunzipOption(std::string_view word) {
  UnpackOptions opts;
  return word.size() > 1 && word[0] == '-' && TakeOption(word, opts);
}

int PkunzipWithLimits(Context& ctx, const UnpackLimits& limits) {
  UnpackOptions opts;
  for (const auto& a : ctx.args) {
    if (a.size() > 1 && a[0] == '-' && opts.archive.empty()) {
      if (!TakeOption(a, opts)) {
        ctx.con.WriteLn("PKUNZIP: unknown option " + a);
        return kUnzipBadCommand;
      }
    } else if (opts.archive.empty()) {
      opts.archive = a;
    } else if (opts.target.empty()) {
      opts.target = a;
    } else {
      ctx.con.WriteLn("PKUNZIP: only one archive and one directory, not " + a);
      return kUnzipBadCommand;
    }
  }
  if (opts.archive.empty()) {
    ctx.con.WriteLn("Usage: pkunzip [-e] [-o] [-t] <archive> [<directory>]");
    return kUnzipBadCommand;
  }
  auto archive = FindArchive(ctx, opts.archive);
  struct stat st;
  if (!archive || stat(archive->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    ctx.con.WriteLn("PKUNZIP: " + opts.archive + ": no such archive");
    return kUnzipNotFound;
  }
  std::string target = ctx.cwd;
  if (!opts.target.empty()) {
    auto dir = FindEntry(HostPath(ctx, opts.target));
    if (!dir || stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      ctx.con.WriteLn("PKUNZIP: " + opts.target + ": no such directory");
      return kUnzipNoTarget;
    }
    target = *dir;
  }
  // The archive is read through one descriptor, so what is checked here is
  // what libzip unpacks.
  int fd = open(archive->c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    int err = errno;
    if (fd >= 0) close(fd);
    ctx.con.WriteLn("PKUNZIP: " + opts.archive + ": cannot be read: " + std::strerror(err));
    return kUnzipNotFound;
  }
  int read_error = 0;
  ArchiveLayout layout = ReadArchiveLayout(
      static_cast<uint64_t>(st.st_size), [&](uint64_t at, void* buf, size_t n) {
        size_t got = 0;
        while (got < n) {
          ssize_t r = pread(fd, static_cast<char*>(buf) + got, n - got, static_cast<off_t>(at + got));
          if (r < 0 && errno == EINTR) continue;
          if (r < 0) read_error = errno;
          if (r <= 0) return false;
          got += static_cast<size_t>(r);
        }
        return true;
      });
  if (read_error != 0) {
    ctx.con.WriteLn("PKUNZIP: " + opts.archive + ": cannot be read: " + std::strerror(read_error));
    close(fd);
    return kUnzipNotFound;
  }
  int error = 0;
  zip_t* za = layout.fault.empty() ? zip_fdopen(fd, 0, &error) : nullptr;
  std::string fault = layout.fault;
  if (za == nullptr) {
    close(fd);
    if (fault.empty()) fault = ErrorText(error);
  } else {
    fault = Disagreement(za, layout);
  }
  if (!fault.empty()) {
    if (za != nullptr) zip_discard(za);
    ctx.con.WriteLn("PKUNZIP: " + opts.archive + ": not a ZIP archive or damaged: " + fault);
    return kUnzipDamaged;
  }
  ctx.con.WriteLn((opts.test_only ? "Testing ZIP: " : "Searching ZIP: ") + *archive);
  int code = Unpacker(ctx, za, opts, limits, target).Run();
  zip_discard(za);
  return code;
}

int Pkunzip(Context& ctx) { return PkunzipWithLimits(ctx, kUnpackLimits); }

}  // namespace zep
