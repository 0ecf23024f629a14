#include "rank_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstring>

#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "files/open_file.h"
#include "host/clock.h"
#include "host/context.h"
#include "host/work_files.h"
#include "rankings.h"

namespace zep {

RankFile::RankFile(const Context& ctx, const std::string& name)
    : ctx_(ctx),
      target_(DataFileName(name + ".dat")),
      work_(DataFileName(name + ".$$$")),
      written_at_(kTicksPerDay) {}  // no tick: the first text is written at once

void RankFile::Set(std::string text) {
  text_ = std::move(text);
  if (ctx_.clock.Ticks() != written_at_) Store();
}

void RankFile::Store() {
  if (!text_ || text_ == stored_) return;
  if (!stored_ && OnDiskIs(ctx_, target_, *text_)) {
    stored_ = text_;
    return;
  }
  ReplaceFileContents(ctx_, target_, work_, *text_, Durability::kRenameOnly);
  stored_ = text_;
  written_at_ = ctx_.clock.Ticks();
}

void RemoveStaleRankWorkFiles(const Context& ctx) {
  RemoveStaleWorkFiles(DirOf(HostPath(ctx, DataFileName("ibfem.$$$"))), [](std::string_view name) {
    for (const RankingRules& r : kRankings) {
      if (name == std::string(r.file) + ".$$$") return true;
    }
    return false;
  });
  RemoveStaleWorkFiles(DirOf(HostPath(ctx, "ansi\\ibtops.$$$")),
                       [](std::string_view name) { return name == "ibtops.$$$"; });
}

bool OnDiskIs(const Context& ctx, std::string_view name, std::string_view text) {
  const std::string host = HostPath(ctx, name);
  EntryLookup found = LookUpEntry(host);
  // Missing, held by case twins, or named in another letter case: the
  // replacement decides (and gives the name the case written here).
  auto last = [](const std::string& path) { return std::string_view(path).substr(path.rfind('/') + 1); };
  if (!found.path || last(*found.path) != last(host)) return false;
  // A symbolic link is left to the replacement too, which may refuse it.
  int fd = Fs().Open(*found.path, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0);
  if (fd < 0) return false;
  struct stat st;
  bool same = Fs().Fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<uint64_t>(st.st_size) == text.size();
  if (same) {
    // One byte more than expected: a file that grew meanwhile differs.
    std::string disk(text.size() + 1, '\0');
    size_t got = 0;
    for (ssize_t n; got < disk.size() && (n = Fs().Read(fd, disk.data() + got, disk.size() - got,
                                                          static_cast<int64_t>(got))) > 0;) {
      got += static_cast<size_t>(n);
    }
    same = got == text.size() && std::memcmp(disk.data(), text.data(), got) == 0;
  }
  Fs().Close(fd);
  return same;
}

}  // namespace zep
