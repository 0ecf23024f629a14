#include "dos_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <numeric>

#include "dir_listing.h"
#include "fault_file_system.h"
#include "host/work_files.h"
#include "file_system.h"
#include "record_file.h"
#include "test_dir.h"

namespace zep {
namespace {

using Files = TestDir;

TEST_F(Files, CreateAppendReadBack) {
  Write("USERS.DAT", "old contents");
  DosFile f = DosFile::Open(ctx, "users.dat", DosFile::Mode::kCreate);
  EXPECT_EQ(f.Size(), 0u);
  std::string chunk(100000, 'a');
  f.Append("xy", 2);
  f.Append(chunk.data(), chunk.size());  // larger than the buffer
  f.Append("z", 1);
  EXPECT_EQ(f.Size(), 100003u);
  char buf[4] = {};
  EXPECT_EQ(f.ReadAt(100001, buf, 4), 2u);  // buffered bytes are read back too
  EXPECT_EQ(std::string(buf, 2), "az");
  f.Close();
  EXPECT_EQ(Names(), std::set<std::string>{"users.dat"});
  EXPECT_EQ(Read("users.dat"), "xy" + chunk + "z");
}

TEST_F(Files, AppendFromCopiesThePrefixThenWritesInPlace) {
  std::string records(250000, '\0');
  for (size_t i = 0; i < records.size(); ++i) records[i] = static_cast<char>(i * 7);
  Write("users.dat", records + "tail");
  DosFile in = DosFile::Open(ctx, "users.dat", DosFile::Mode::kRead);
  DosFile out = DosFile::Open(ctx, "users.$$$", DosFile::Mode::kCreate);
  out.Append("hd", 2);
  ASSERT_TRUE(out.AppendFrom(in, records.size()));
  out.WriteAt(2 + 1000, "XYZ", 3);
  out.Close();
  std::string expect = "hd" + records;
  expect.replace(1002, 3, "XYZ");
  EXPECT_EQ(Read("users.$$$"), expect);

  // A source shorter than asked for says so.
  DosFile again = DosFile::Open(ctx, "again.dat", DosFile::Mode::kCreate);
  EXPECT_FALSE(again.AppendFrom(in, records.size() + 100));
}

TEST_F(Files, AppendFromFallsBackToReadAndWriteWhereTheKernelCannotCopy) {
  // Between two file systems the kernel refuses to copy: the bytes travel
  // through the process instead, with the same result.
  std::string data(3000000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  Write("big.dat", data);
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  DosFile in = DosFile::Open(ctx, "big.dat", DosFile::Mode::kRead);
  DosFile out = DosFile::Open(ctx, "copy.dat", DosFile::Mode::kCreate);
  fs.FailNth(FileSystem::Call::kWrite, 1, EXDEV);
  ASSERT_TRUE(out.AppendFrom(in, data.size()));
  out.Close();
  EXPECT_GT(fs.Count(FileSystem::Call::kRead), 1);
  EXPECT_EQ(Read("copy.dat"), data);
}

TEST_F(Files, AppendFromItselfCopiesTheOriginalLengthOnce) {
  Write("self.dat", "abcdef");
  for (bool in_kernel : {true, false}) {
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    DosFile a = DosFile::Open(ctx, "self.dat", DosFile::Mode::kReadWrite);
    DosFile b = DosFile::Open(ctx, "self.dat", DosFile::Mode::kRead);
    if (!in_kernel) fs.FailNth(FileSystem::Call::kWrite, 1, EXDEV);
    EXPECT_FALSE(a.AppendFrom(b, 100));  // asked for more than it held
    a.Close();
    EXPECT_EQ(Read("self.dat"), "abcdefabcdef");
    Write("self.dat", "abcdef");
  }
}

TEST_F(Files, AFileLeftOpenKeepsWhatWasAppended) {
  // A program that ends early through FailIo never reaches Close.
  {
    DosFile f = DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreate);
    f.Append("rec1", 4);
    DosFile moved = std::move(f);
    moved.Append("rec2", 4);
    moved = DosFile::Open(ctx, "other.dat", DosFile::Mode::kCreate);  // the first one goes
    EXPECT_EQ(Read("user.dat"), "rec1rec2");
  }
  EXPECT_EQ(Read("other.dat"), "");
}

TEST_F(Files, OpensExistingFilesInAnyCase) {
  Mkdir("DATA");
  Write("DATA/GHETTO0.DAT", "0123456789");
  DosFile r = DosFile::Open(ctx, "data\\ghetto0.dat", DosFile::Mode::kRead);
  EXPECT_EQ(r.Path(), P("DATA/GHETTO0.DAT"));
  EXPECT_EQ(r.Name(), "data\\ghetto0.dat");
  char buf[3];
  EXPECT_EQ(r.ReadAt(8, buf, 3), 2u);
  EXPECT_EQ(r.ReadAt(10, buf, 3), 0u);
  DosFile rw = DosFile::Open(ctx, "Data/Ghetto0.Dat", DosFile::Mode::kReadWrite);
  rw.Append("AB", 2);
  rw.Close();
  EXPECT_EQ(Read("DATA/GHETTO0.DAT"), "0123456789AB");
}

TEST_F(Files, FailuresEndTheProgramWithTheErrorNumber) {
  Mkdir("adir");
  Write("ro", "x");
  struct Case {
    const char* name;
    DosFile::Mode mode;
    int error;
    const char* report;  // names the file as it is on disk
  } cases[] = {
      {"missing.dat", DosFile::Mode::kRead, ENOENT,
       "Run-time error: cannot open \"missing.dat\": No such file or directory (error 2)"},
      {"adir", DosFile::Mode::kRead, EISDIR, "Run-time error: cannot open \"adir\": Is a directory (error 21)"},
      {"ADIR", DosFile::Mode::kReadWrite, EISDIR, "Run-time error: cannot open \"adir\": Is a directory (error 21)"},
      {"adir", DosFile::Mode::kCreate, EISDIR, "Run-time error: cannot create \"adir\": Is a directory (error 21)"},
      {"adir", DosFile::Mode::kCreateNew, EISDIR,
       "Run-time error: cannot create \"adir\": Is a directory (error 21)"},
      {"nodir\\new.dat", DosFile::Mode::kCreate, ENOENT,
       "Run-time error: cannot create \"nodir/new.dat\": No such file or directory (error 2)"},
  };
  for (const auto& c : cases) {
    int error = 0;
    EXPECT_FALSE(DosFile::TryOpen(ctx, c.name, c.mode, &error)) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    std::string report;
    EXPECT_EQ(ExitCode([&] { DosFile::Open(ctx, c.name, c.mode); }, &report), c.error);
    EXPECT_EQ(report, c.report);
  }
  // Writing to a file opened for reading.
  DosFile r = DosFile::Open(ctx, "ro", DosFile::Mode::kRead);
  r.Append("y", 1);
  std::string report;
  EXPECT_EQ(ExitCode([&] { r.Flush(); }, &report), EBADF);
  EXPECT_EQ(report, "Run-time error: cannot write \"ro\": Bad file descriptor (error 9)");
  EXPECT_EQ(Read("ro"), "x");
}

TEST_F(Files, CreateInAReadOnlyDirectoryFails) {
  Mkdir("locked");
  std::filesystem::permissions(
      P("locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  FaultFileSystem fs;  // the kernel's answer to an unprivileged user, root included
  ScopedFileSystem use(fs);
  fs.FailAll(FileSystem::Call::kOpen, EACCES);
  EXPECT_EQ(ExitCode([&] { DosFile::Open(ctx, "locked\\new.dat", DosFile::Mode::kCreate); }),
            EACCES);
}

TEST_F(Files, AFullDiskEndsTheProgram) {
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  DosFile f = DosFile::Open(ctx, "full.dat", DosFile::Mode::kCreate);
  f.Append("data", 4);
  fs.FailAll(FileSystem::Call::kWrite, ENOSPC);
  std::string report;
  EXPECT_EQ(ExitCode([&] { f.Close(); }, &report), ENOSPC);
  EXPECT_EQ(report, "Run-time error: cannot write \"full.dat\": No space left on device (error 28)");
}

TEST_F(Files, ReplacementCommittedOrAbandoned) {
  Write("USERS.DAT", "old");
  chmod(P("USERS.DAT").c_str(), 0640);
  {
    FileReplacement r(ctx, "users.dat", "users.$$$");
    r.File().Append("half", 4);
    EXPECT_TRUE(Exists("users.$$$"));
    // Not committed: the target stays as it was, the work file goes.
  }
  EXPECT_EQ(Names(), std::set<std::string>{"USERS.DAT"});
  EXPECT_EQ(Read("USERS.DAT"), "old");

  {
    FileReplacement r(ctx, "users.dat", "users.$$$");
    r.File().Append("new contents", 12);
    EXPECT_EQ(Read("USERS.DAT"), "old");
    r.Commit();
  }
  // One file, in the case the system writes, with the old permissions.
  EXPECT_EQ(Names(), std::set<std::string>{"users.dat"});
  EXPECT_EQ(Read("users.dat"), "new contents");
  struct stat st;
  ASSERT_EQ(stat(P("users.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  ReplaceFileContents(ctx, "IBBS.CFG", "IBBS.$$$", "line\r\n");
  EXPECT_EQ(Read("IBBS.CFG"), "line\r\n");
  EXPECT_FALSE(Exists("IBBS.$$$"));
}

TEST_F(Files, ReplacementThatCannotRenameEndsTheProgram) {
  Mkdir("target.dat");
  Write("target.dat/inside", "");  // a full directory cannot be replaced
  std::string report;
  int code = ExitCode(
      [&] {
        FileReplacement r(ctx, "target.dat", "target.$$$");
        r.File().Append("x", 1);
        r.Commit();
      },
      &report);
  EXPECT_TRUE(code == EISDIR || code == ENOTEMPTY || code == EEXIST) << code;
  EXPECT_EQ(report.rfind("Run-time error: cannot rename \"target.dat\"", 0), 0u) << report;
  EXPECT_FALSE(Exists("target.$$$"));
  EXPECT_TRUE(Exists("target.dat/inside"));
}

// A file system that cannot swap two entries (as some network file systems).
struct NoSwapFileSystem : RealFileSystem {
  int Exchange(const std::string&, const std::string&) override {
    errno = EINVAL;
    return -1;
  }
};

// A replacement that goes only as far as the rename swaps the new file in
// (one step), then deletes the old one: the same names, contents and modes
// as a rename over it, also where the file system cannot swap, in another
// letter case and at the end of the sysop's link; a directory in the way is
// never swapped.
TEST_F(Files, RenameOnlyReplacementLeavesWhatARenameLeaves) {
  struct Case {
    const char* what;
    bool swap_fails;
  };
  for (const Case& c : {Case{"swapped", false}, Case{"renamed", true}}) {
    std::filesystem::remove_all(P("d"));
    ForgetDirectoryListings();
    Mkdir("d/store");
    Write("d/rank.dat", "old");
    chmod(P("d/rank.dat").c_str(), 0604);
    Write("d/UPPER.DAT", "old upper");
    Write("d/store/kept.dat", "old kept");
    ASSERT_EQ(symlink("store/kept.dat", P("d/kept.dat").c_str()), 0);
    int old_fd = open(P("d/rank.dat").c_str(), O_RDONLY);
    ASSERT_GE(old_fd, 0);
    {
      RealFileSystem swaps;
      NoSwapFileSystem renames;
      ScopedFileSystem use(c.swap_fails ? static_cast<FileSystem&>(renames) : swaps);
      for (const char* t : {"d\\rank", "d\\upper", "d\\kept", "d\\fresh"}) {
        ReplaceFileContents(ctx, std::string(t) + ".dat", std::string(t) + ".$$$", std::string("new ") + t,
                            Durability::kRenameOnly);
      }
    }
    EXPECT_EQ(Names("d"), (std::set<std::string>{"fresh.dat", "kept.dat", "rank.dat", "store", "upper.dat"}))
        << c.what;
    EXPECT_EQ(Names("d/store"), std::set<std::string>{"kept.dat"}) << c.what;
    EXPECT_EQ(Read("d/rank.dat"), "new d\\rank") << c.what;
    EXPECT_EQ(Read("d/upper.dat"), "new d\\upper") << c.what;
    EXPECT_EQ(Read("d/store/kept.dat"), "new d\\kept") << c.what;
    EXPECT_EQ(Read("d/fresh.dat"), "new d\\fresh") << c.what;
    struct stat st;
    ASSERT_EQ(lstat(P("d/kept.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.what;
    ASSERT_EQ(stat(P("d/rank.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u) << c.what;
    // The old file is gone, not only out of sight.
    ASSERT_EQ(fstat(old_fd, &st), 0);
    EXPECT_EQ(st.st_nlink, 0u) << c.what;
    close(old_fd);
  }

  Mkdir("d/rank2.dat");
  std::string report;
  int code = ExitCode([&] { ReplaceFileContents(ctx, "d\\rank2.dat", "d\\rank2.$$$", "x", Durability::kRenameOnly); },
                      &report);
  EXPECT_EQ(code, EISDIR) << report;
  EXPECT_TRUE(IsDir("d/rank2.dat"));
  EXPECT_FALSE(Exists("d/rank2.$$$"));
}

TEST_F(Files, RecordFileReadsWholeRecordsOnly) {
  std::string data(3 * 4 + 2, '\0');  // three records and a partial one
  std::iota(data.begin(), data.end(), 'a');
  Write("REC.DAT", data);
  RecordFile rf(DosFile::Open(ctx, "rec.dat", DosFile::Mode::kReadWrite), 4);
  EXPECT_EQ(rf.Count(), 3u);
  std::array<uint8_t, 4> rec{};
  ASSERT_TRUE(rf.Read(2, rec));
  EXPECT_EQ(std::string(rec.begin(), rec.end()), "ijkl");
  EXPECT_FALSE(rf.Read(3, rec));
  EXPECT_FALSE(rf.Read(4000000000u, rec));

  RecordFile out(DosFile::Open(ctx, "out.dat", DosFile::Mode::kCreate), 4);
  for (uint32_t k = 0; k < rf.Count(); ++k) {
    ASSERT_TRUE(rf.Read(k, rec));
    out.Append(rec);
  }
  EXPECT_EQ(out.Count(), 3u);
  std::array<uint8_t, 3> wrong{};
  EXPECT_THROW(out.Append(wrong), std::logic_error);
  out.File().Close();
  EXPECT_EQ(Read("out.dat"), data.substr(0, 12));
}

TEST_F(Files, ATerminationRemovesTheUnfinishedWorkFilesOnly) {
  Write("users.dat", "old");
  FileReplacement pending(ctx, "users.dat", "users.$$$");
  pending.File().Append("half", 4);
  DosFile work = DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreateNew);
  ReplaceFileContents(ctx, "done.dat", "done.$$$", "finished");
  DosFile data = DosFile::Open(ctx, "data.dat", DosFile::Mode::kCreate);
  RemoveWorkFiles();  // what the termination handler does
  EXPECT_EQ(Names(), (std::set<std::string>{"data.dat", "done.dat", "users.dat"}));
  EXPECT_EQ(Read("users.dat"), "old");
  EXPECT_EQ(Read("done.dat"), "finished");
}

// A termination that arrives while a work file is being created: the kernel
// finishes the create, then the handler runs, before the open has returned
// to the program.
struct TerminatedAtCreate : RealFileSystem {
  int Open(const std::string& path, int flags, mode_t mode) override {
    int fd = RealFileSystem::Open(path, flags, mode);
    if (fd >= 0 && (flags & O_EXCL) != 0) RemoveWorkFiles();
    return fd;
  }
};

TEST_F(Files, ATerminationDuringTheCreateOfAWorkFileRemovesIt) {
  Write("users.dat", "old");
  TerminatedAtCreate fs;
  ScopedFileSystem use(fs);
  FileReplacement pending(ctx, "users.dat", "users.$$$");
  DosFile work = DosFile::Open(ctx, "user.dat", DosFile::Mode::kCreateNew);
  EXPECT_EQ(Names(), std::set<std::string>{"users.dat"});
  EXPECT_EQ(Read("users.dat"), "old");
}

TEST_F(Files, RecordCountsGoPastThirtyTwoBits) {
  // A sparse file of 2^32 + 3 records of 4 bytes: no count or offset wraps.
  const uint64_t n = (uint64_t{1} << 32) + 3;
  {
    int fd = open(P("huge.dat").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(n * 4)), 0);
    ASSERT_EQ(pwrite(fd, "WXYZ", 4, static_cast<off_t>((n - 1) * 4)), 4);
    close(fd);
  }
  RecordFile rf(DosFile::Open(ctx, "huge.dat", DosFile::Mode::kRead), 4);
  EXPECT_EQ(rf.Count(), n);
  std::array<uint8_t, 4> rec{};
  ASSERT_TRUE(rf.Read(n - 1, rec));
  EXPECT_EQ(std::string(rec.begin(), rec.end()), "WXYZ");
  EXPECT_FALSE(rf.Read(n, rec));
}

}  // namespace
}  // namespace zep
