#include "ibbs/place_received.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "ibbs/ibbs_test_util.h"

namespace zep {
namespace {

using PlaceReceivedTest = IbbsBoard;

struct stat StatOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST_F(PlaceReceivedTest, AFileOfOneNameIsRenamedWithTheReplacedFilesMode) {
  Write("infiles/users1.dat", "new");
  chmod(P("infiles/users1.dat").c_str(), 0600);
  Write("data/USERS1.DAT", "old");
  chmod(P("data/USERS1.DAT").c_str(), 0640);
  const ino_t received = StatOf(P("infiles/users1.dat")).st_ino;
  PlacedDirectories dirs;
  EXPECT_EQ(PlaceReceived(ctx, "infiles/users1.dat", "data/users1.dat", dirs), 0);
  dirs.Sync();
  // Under the name as it was on disk, the received file itself.
  EXPECT_EQ(Names("data"), std::set<std::string>{"USERS1.DAT"});
  EXPECT_EQ(Read("data/USERS1.DAT"), "new");
  EXPECT_EQ(StatOf(P("data/USERS1.DAT")).st_ino, received);
  EXPECT_EQ(StatOf(P("data/USERS1.DAT")).st_mode & 07777, 0640u);
  EXPECT_FALSE(Exists("infiles/users1.dat"));

  // A new file gets what a file this process creates gets.
  Write("infiles/ghetto1.dat", "g");
  chmod(P("infiles/ghetto1.dat").c_str(), 0600);
  const mode_t mask = umask(022);
  EXPECT_EQ(PlaceReceived(ctx, "infiles/ghetto1.dat", "data/ghetto1.dat", dirs), 0);
  umask(mask);
  EXPECT_EQ(StatOf(P("data/ghetto1.dat")).st_mode & 07777, 0644u);
}

TEST_F(PlaceReceivedTest, WhatIsNoFileOfOneNameIsCopiedOrRefusedAsTheCopyDoes) {
  // A second name: a rename and a chmod would change the other name's file.
  Write("infiles/users1.dat", "new");
  chmod(P("infiles/users1.dat").c_str(), 0600);
  ASSERT_EQ(link(P("infiles/users1.dat").c_str(), P("other").c_str()), 0);
  Write("data/users1.dat", "old");
  chmod(P("data/users1.dat").c_str(), 0644);
  PlacedDirectories dirs;
  EXPECT_EQ(PlaceReceived(ctx, "infiles/users1.dat", "data/users1.dat", dirs), 0);
  EXPECT_EQ(Read("data/users1.dat"), "new");
  EXPECT_EQ(StatOf(P("data/users1.dat")).st_mode & 07777, 0644u);
  EXPECT_EQ(StatOf(P("other")).st_mode & 07777, 0600u);
  EXPECT_EQ(Read("infiles/users1.dat"), "new");  // a copy leaves the source
  EXPECT_NE(StatOf(P("data/users1.dat")).st_ino, StatOf(P("other")).st_ino);

  // A link is never followed, nor moved into data.
  Write("secret", "s");
  ASSERT_EQ(symlink(P("secret").c_str(), P("infiles/ghetto1.dat").c_str()), 0);
  EXPECT_EQ(PlaceReceived(ctx, "infiles/ghetto1.dat", "data/ghetto1.dat", dirs), 1);
  EXPECT_FALSE(Exists("data/ghetto1.dat"));
  EXPECT_TRUE(S_ISLNK(StatOf(P("infiles/ghetto1.dat")).st_mode));
  EXPECT_EQ(PlaceReceived(ctx, "infiles/none.dat", "data/none.dat", dirs), 2);
}

TEST_F(PlaceReceivedTest, ARenamedFileIsOnDiskBeforeItsNewName) {
  // Written and never synced (a tool that does not sync), then a power
  // failure once it is in place: the data directory holds it whole.
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  const int fd = Fs().Open(P("infiles/users1.dat"), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  const std::string bytes(5000, 'n');
  ASSERT_EQ(WriteFully(fd, bytes.data(), bytes.size(), -1), 0);
  Fs().Close(fd);
  Write("data/users1.dat", "old");
  PlacedDirectories dirs;
  EXPECT_EQ(PlaceReceived(ctx, "infiles/users1.dat", "data/users1.dat", dirs), 0);
  fs.DropUnsyncedData();
  EXPECT_EQ(Read("data/users1.dat"), bytes);
  EXPECT_EQ(fs.Count(FileSystem::Call::kSync), 1);  // the directories wait for dirs.Sync
  dirs.Sync();
  EXPECT_EQ(fs.Count(FileSystem::Call::kSync), 3);  // infiles and data, once each
}

TEST_F(PlaceReceivedTest, AFileThatCannotBeGivenTheOwnerItReplacesIsCopied) {
  // A received file of another user (the mailer's, in a run as root) would
  // bring that user into data: it is copied as a file of this process.
  Write("infiles/users1.dat", "new");
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  fs.SeeOwner(P("infiles/users1.dat"), geteuid() + 1, getegid());
  PlacedDirectories dirs;
  EXPECT_EQ(PlaceReceived(ctx, "infiles/users1.dat", "data/users1.dat", dirs), 0);
  EXPECT_EQ(Read("data/users1.dat"), "new");
  EXPECT_EQ(Read("infiles/users1.dat"), "new");
}

}  // namespace
}  // namespace zep
