#include "player_file.h"

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/color.h"
#include "console/keyboard.h"
#include "files/dos_file.h"
#include "files/dos_path.h"
#include "files/file_ops.h"
#include "files/file_system.h"
#include "files/open_file.h"
#include "host/context.h"
#include "host/exit.h"
#include "host/signals.h"
#include "records/player_record.h"

namespace zep {

void MoveOver(Context& ctx, std::string_view work, std::string_view target, std::string_view beside) {
  FileReplacement::MoveOver(ctx, work, target, beside);
}

namespace {

const std::string kBackupWork = DataFileName("users.$$$");

void CopyBackup(Context& ctx, std::string_view users) {
  if (std::optional<DosFile> source = DosFile::TryOpen(ctx, users, DosFile::Mode::kRead)) {
    FileReplacement backup(ctx, DataFileName("users.old"), kBackupWork, TargetKind::kBackup);
    backup.CarryModeOf(*source);
    if (backup.File().AppendFrom(*source, source->Size())) backup.Commit();
  }
}

// users.dat under a second name, where that keeps users.old a file of its
// own: a regular file (a sysop's symbolic link is copied), with no other
// name a later write could reach users.old through, on the file system of
// the current directory, where user.dat is made and renamed from.
std::unique_ptr<FileReplacement> LinkBackup(Context& ctx, std::string_view users) {
  EntryLookup found = LookUpEntry(HostPath(ctx, users));
  if (found.Twins()) FailCaseTwins(ctx, "open", found.twins);
  struct stat st, here;
  if (!found.path || Fs().Stat(*found.path, &st, false) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      Fs().Stat(DirOf(HostPath(ctx, "user.dat")), &here, true) != 0 || here.st_dev != st.st_dev) {
    return nullptr;
  }
  // A directory in the backup's place would refuse the last rename, after
  // users.dat was replaced; the copy finds out before anything changes.
  const std::string old = DataFileName("users.old");
  EntryLookup in_place = LookUpEntry(HostPath(ctx, old));
  if (in_place.path && Fs().Stat(*in_place.path, &st, false) == 0 && S_ISDIR(st.st_mode)) return nullptr;
  return FileReplacement::LinkTo(ctx, old, kBackupWork, *found.path);
}

// The kept backup renamed over users.old once users.dat was replaced. Where
// that rename fails, the backup's work file is the only copy of the old
// users.dat: it is kept, under a name of its own where one is free (the work
// name is removed by the next run as a stale work file), and the program
// ends with one line saying so and where the old file is.
void PlaceBackup(Context& ctx, FileReplacement& backup, std::string_view users) {
  const int error = backup.TryCommit();
  if (error == 0) return;
  const std::string work = DiskName(ctx, backup.File().Path());
  std::vector<std::string> aside;
  for (int n = 1; n <= 999; ++n) {
    std::string number = std::to_string(n);
    aside.push_back(DataFileName("users." + std::string(3 - number.size(), '0') + number));
  }
  const std::string kept = DiskName(ctx, backup.KeepWorkAs(aside));
  const auto on_disk = [&ctx](std::string_view name) {
    const std::string host = HostPath(ctx, name);
    return DiskName(ctx, FindEntry(host).value_or(host));
  };
  throw ProgramExit{error > 0 && error <= 255 ? error : 255,
                    "Run-time error: cannot rename \"" + work + "\" to \"" + on_disk(DataFileName("users.old")) +
                        "\": " + std::strerror(error) + " (error " + std::to_string(error) + "); the old \"" +
                        on_disk(users) + "\" is kept as \"" + kept + "\""};
}

// Termination signals wait while this lives.
struct HeldTerminations {
  HeldTerminations() { BlockTerminationSignals(true); }
  ~HeldTerminations() { BlockTerminationSignals(false); }
  HeldTerminations(const HeldTerminations&) = delete;
  HeldTerminations& operator=(const HeldTerminations&) = delete;
};

// user.dat renamed over users.dat, then the kept backup over users.old;
// false, with nothing changed, where user.dat lies on another file system.
bool RenameWithBackup(Context& ctx, FileReplacement& backup, std::string_view users) {
  // Between the two renames the backup's work file is the only copy of the
  // old users.dat: a termination signal that comes in waits for the second.
  HeldTerminations held;
  bool renamed = false;
  try {
    // From the moment users.dat is replaced nothing removes the backup's
    // work file any more.
    renamed = FileReplacement::RenameOver(ctx, "user.dat", users, [&backup] { backup.KeepWork(); });
  } catch (const ProgramExit&) {
    // users.dat was replaced, but a step after the rename failed: the
    // backup still goes into place before the program ends.
    if (backup.WorkKept()) PlaceBackup(ctx, backup, users);
    throw;
  }
  if (renamed) PlaceBackup(ctx, backup, users);
  return renamed;
}

}  // namespace

void NoPlayersYet(std::string_view program) {
  throw ProgramExit{0, std::string(program) + ": no data/users.dat yet (no players): nothing to do."};
}

bool HasPlayerFile(Context& ctx, std::string_view users) {
  if (FileExists(ctx, users)) return true;
  if (!EntryExists(ctx, users)) return false;
  DosFile::Open(ctx, users, DosFile::Mode::kRead);  // ends the program with the reason
  return true;
}

PassFiles BackUpAndOpenWorkFile(Context& ctx, std::string_view users, std::string_view third_step) {
  // What would refuse the pass refuses it before the backup replaces
  // users.old: users.dat must be readable, and replaceable where it is (the
  // link rule; a work file beside the file a link leads to).
  DosFile::Open(ctx, users, DosFile::Mode::kRead).Close();
  if (EntryLookup old = LookUpEntry(HostPath(ctx, DataFileName("users.old"))); old.Twins())
    FailCaseTwins(ctx, "replace", old.twins);
  { FileReplacement probe(ctx, users, kBackupWork, TargetKind::kDataFile); }
  // Created and kept open for the pass (one open instead of a create, a
  // close and an open again): the file's guard lasts until it is moved.
  RecordFile out(DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreateNew), PlayerRecord::kSize);
  std::unique_ptr<FileReplacement> backup = LinkBackup(ctx, users);
  if (!backup) CopyBackup(ctx, users);
  PassFiles files{std::move(out), std::move(backup)};

  Console& con = ctx.con;
  con.GotoXY(38, 1);
  WriteColor(con, "`5Renamed `0Users.Dat `5to `6Users.old");
  PauseMs(ctx.clock, 1000);
  con.GotoXY(38, 1);
  WriteColor(con, "`5Browsing `$Accounts `5in Users.Dat");
  PauseMs(ctx.clock, 1000);
  con.GotoXY(38, 2);
  WriteColor(con, third_step);
  PauseMs(ctx.clock, 1000);
  return files;
}

void FinishPass(Context& ctx, PassFiles& files, std::string_view users) {
  if (files.backup) {
    const bool renamed = RenameWithBackup(ctx, *files.backup, users);
    files.backup.reset();
    if (renamed) return;
    // user.dat lies on another file system after all (a bind mount): the
    // backup is copied while users.dat is still the old file, and the move
    // copies as well.
    CopyBackup(ctx, users);
  }
  MoveOver(ctx, "user.dat", users, kBackupWork);
}

void WriteSizeLines(Context& ctx, std::string_view old_size, std::string_view new_size) {
  ctx.con.GotoXY(38, 9);
  WriteColorLn(ctx.con, "`3Old `9Users.Dat `3Filesize `5[`$" + std::string(old_size) + "`5]");
  ctx.con.GotoXY(38, 10);
  WriteColorLn(ctx.con, "`3New `9Users.Dat `3Filesize `5[`%" + std::string(new_size) + "`5]");
}

}  // namespace zep
