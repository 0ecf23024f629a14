#include "league_site.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <optional>
#include <thread>

#include "console/color.h"
#include "console/text.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "files/text_file.h"
#include "host/clock.h"
#include "host/context.h"
#include "host/exit.h"
#include "records/player_record.h"
#include "site_history.h"
#include "site_pages.h"

namespace zep {
namespace {

constexpr const char* kMarker = "league.json";

[[noreturn]] void Refuse(const std::string& dir, const std::string& why) {
  throw ProgramExit{.code = 2, .report = "lgrank: --site " + dir + ": " + why};
}

std::optional<struct stat> StatOf(const std::string& path) {
  struct stat st;
  if (Fs().Stat(path, &st, true) != 0) return std::nullopt;
  return st;
}

// The directory the site goes to, as a host path without a trailing '/':
// the end of a symbolic link (a web root kept as a link stays a link).
std::string SiteDir(const Context& ctx, std::string_view dir) {
  std::string host = HostPath(ctx, dir);
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  char real[PATH_MAX];
  if (::realpath(host.c_str(), real) != nullptr) host = real;
  return host;
}

bool Under(const std::string& path, const std::string& dir) {
  return path == dir || dir == "/" || (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
                                       path[dir.size()] == '/');
}

void CheckTarget(const Context& ctx, const std::string& shown, const std::string& target) {
  char real[PATH_MAX];
  const std::string game = ::realpath(ctx.cwd.c_str(), real) != nullptr ? std::string(real) : ctx.cwd;
  if (Under(game, target)) Refuse(shown, "that is the game directory or holds it");
  const std::optional<struct stat> st = StatOf(target);
  if (!st) return;  // made new
  if (!S_ISDIR(st->st_mode)) Refuse(shown, "that is no directory");
  std::vector<std::string> names;
  if (Fs().List(target, &names) != 0) FailIo("list", target, errno);
  if (names.empty()) return;
  const std::optional<struct stat> marker = StatOf(target + "/" + kMarker);
  if (!marker || !S_ISREG(marker->st_mode)) {
    Refuse(shown, "it holds files but no league site of lgrank (league.json): name a new or empty directory");
  }
}

// Whether the process's umask lets a file made with mode 0644 (and a
// directory made with 0755) keep it.
bool UmaskKeeps0644() {
  const mode_t mask = umask(0);
  umask(mask);
  return (mask & 0755) == 0;
}

// A page, readable by the web server whatever the umask: 0644.
void WriteNew(const std::string& path, const std::string& bytes, bool umask_keeps) {
  const int fd = Fs().Open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) FailIo("create", path, errno);
  int error = umask_keeps || Fs().Fchmod(fd, 0644) == 0 ? WriteFully(fd, bytes.data(), bytes.size(), 0) : errno;
  if (Fs().Close(fd) != 0 && error == 0) error = errno;
  if (error != 0) FailIo("write", path, error);
}

void RemoveIfThere(Context& ctx, const std::string& path) {
  struct stat st;
  if (Fs().Stat(path, &st, false) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    DeleteTree(ctx, path);
  } else if (Fs().Unlink(path) != 0) {
    FailIo("delete", path, errno);
  }
}

// The new site in place of the old one: swapped in one step where the file
// system can, else the old one moved aside first.
void PutInPlace(Context& ctx, const std::string& work, const std::string& target, const std::string& old) {
  if (!StatOf(target)) {
    if (Fs().Rename(work, target) != 0) FailIo("rename", work, errno);
    return;
  }
  if (Fs().Exchange(work, target) == 0) {
    DeleteTree(ctx, work);  // the old site now
    return;
  }
  if (Fs().Rename(target, old) != 0) FailIo("rename", target, errno);
  if (Fs().Rename(work, target) != 0) FailIo("rename", work, errno);
  DeleteTree(ctx, old);
}

std::string OwnAddress(const Context& ctx) {
  if (!FileExists(ctx, "IBBS.CFG")) return {};
  const std::vector<std::string> lines = ReadTextLines(ctx, "IBBS.CFG", 1);
  return lines.empty() ? std::string() : TrimChar(lines[0], ' ');
}

std::optional<struct stat> DataFile(const Context& ctx, const std::string& name) {
  const std::optional<std::string> path = FindEntry(HostPath(ctx, DataFileName(name)));
  struct stat st;
  if (!path || Fs().Stat(*path, &st, true) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return st;
}

std::vector<BoardFiles> FilesOf(const Context& ctx, const LeagueFacts& league, std::time_t now) {
  const std::string own = OwnAddress(ctx);
  std::vector<BoardFiles> out;
  for (const BoardRow& b : league.boards) {
    BoardFiles& f = out.emplace_back();
    const std::string n = std::to_string(b.number);
    if (auto users = DataFile(ctx, "users" + n + ".dat")) {
      f.players = static_cast<uint64_t>(users->st_size) / PlayerRecord::kSize;
      f.last_arrival = users->st_mtime;
    }
    if (auto ghetto = DataFile(ctx, "ghetto" + n + ".dat")) f.last_arrival = std::max(f.last_arrival, ghetto->st_mtime);
    f.own = !own.empty() && own == b.address;
    f.late = !f.own && (f.last_arrival == 0 || now - f.last_arrival > std::time_t{kLateDays} * 86400);
  }
  return out;
}

// The league's name: its co-ordinating board (the first marked as the hub,
// else the first), as the bulletin page names it.
std::string LeagueNameOf(const LeagueFacts& league) {
  for (const BoardRow& b : league.boards) {
    if (b.hub) return StripColorCodes(b.name);
  }
  return league.boards.empty() ? std::string() : StripColorCodes(league.boards.front().name);
}

}  // namespace

std::string CheckSiteDir(const Context& ctx, std::string_view dir) {
  const std::string target = SiteDir(ctx, dir);
  CheckTarget(ctx, std::string(dir), target);
  return target;
}

void WriteLeagueSite(Context& ctx, const std::string& target, const LeagueFacts& league,
                     const BulletinText& bulletin) {
  const size_t slash = target.rfind('/');
  const std::string parent = slash == 0 ? std::string("/") : target.substr(0, slash);
  const std::string base = target.substr(slash + 1);
  const std::string work = (parent == "/" ? "" : parent) + "/." + base + ".new";
  const std::string old = (parent == "/" ? "" : parent) + "/." + base + ".old";

  SiteInput in;
  in.league = &league;
  in.now = ctx.clock.Now();
  in.files = FilesOf(ctx, league, in.now);
  in.bulletin = &bulletin;
  in.league_name = LeagueNameOf(league);
  const RankedLists ranked = RankLists(league);
  // The history shown holds this run; the file takes it once the site is
  // in place, so a run whose site fails leaves no round behind.
  in.history = WithRound(ReadHistory(ctx), RoundOf(in, ranked));

  WriteColorLn(ctx.con, "`2Writing the league's site [`%" + target + "`2]");
  RemoveIfThere(ctx, work);  // left by a run that was killed
  RemoveIfThere(ctx, old);
  if (Fs().Mkdir(work, 0755) != 0) FailIo("create", work, errno);
  const bool umask_keeps = UmaskKeeps0644();
  if (!umask_keeps) {  // the web server reads the site whatever the umask: 0755
    const int dir = Fs().Open(work, O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir < 0 || Fs().Fchmod(dir, 0755) != 0) FailIo("change the mode of", work, errno);
    Fs().Close(dir);
  }
  try {
    // The pages are made and written on several cores: each file is a work
    // of its own, and the file layer takes calls from several threads.
    const unsigned cores = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    BuildSite(
        in, ranked,
        [&](const std::string& name, const std::string& bytes) { WriteNew(work + "/" + name, bytes, umask_keeps); },
        cores);
  } catch (const ProgramExit&) {
    // A site that cannot be written whole (a full disk, the file-size
    // limit) leaves none of itself taking up the room; the old one stays.
    try {
      RemoveIfThere(ctx, work);
    } catch (const ProgramExit&) {
      // what is left goes with the next run's sweep above
    }
    throw;
  }
  PutInPlace(ctx, work, target, old);
  WriteHistory(ctx, in.history);
}

}  // namespace zep
