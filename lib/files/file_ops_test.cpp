#include "file_ops.h"

#include <gtest/gtest.h>

#include "fault_file_system.h"
#include "file_system.h"
#include "host/context.h"
#include "test_dir.h"

namespace zep {
namespace {

using FileOps = TestDir;

TEST_F(FileOps, ExistenceTests) {
  Mkdir("NetMail");
  Write("NetMail/7.MSG", "");
  Write("SITE.DAT", "x");
  // Directories are not files, but they are entries.
  EXPECT_FALSE(FileExists(ctx, "netmail"));
  EXPECT_TRUE(EntryExists(ctx, "netmail"));
  EXPECT_TRUE(FileExists(ctx, "site.dat"));
  EXPECT_TRUE(FileExists(ctx, P("Site.Dat")));
  EXPECT_FALSE(FileExists(ctx, "*.DAT"));  // no wildcards for FileExists
  EXPECT_FALSE(FileExists(ctx, ""));
  EXPECT_TRUE(EntryExists(ctx, "netmail\\*.MSG"));
  EXPECT_TRUE(EntryExists(ctx, "*.dat"));
  EXPECT_FALSE(EntryExists(ctx, "*.MSG"));
  EXPECT_FALSE(EntryExists(ctx, "missing\\*.*"));
  Mkdir("empty");
  EXPECT_FALSE(EntryExists(ctx, "empty\\*.*"));  // "." and ".." do not count
}

TEST_F(FileOps, DirectoryTestsIgnoreTrailingSeparatorsAndCase) {
  Mkdir("InFiles");
  Write("file", "");
  for (const char* path : {"infiles", "infiles\\", "INFILES/", "  infiles\\\\"}) {
    EXPECT_TRUE(DirExists(ctx, path)) << path;
  }
  for (const std::string& path :
       {std::string("infiles"), std::string("infiles\\"), P("INFILES/")}) {
    EXPECT_TRUE(IsDirectory(ctx, path)) << path;
  }
  EXPECT_FALSE(IsDirectory(ctx, "file"));
  EXPECT_FALSE(IsDirectory(ctx, "file\\"));
  EXPECT_FALSE(DirExists(ctx, "file"));
  EXPECT_FALSE(IsDirectory(ctx, "None"));
  EXPECT_TRUE(IsDirectory(ctx, ""));  // the current directory
}

TEST_F(FileOps, MakeDirChainCreatesMissingLevelsOnly) {
  Mkdir("A");
  Write("A/keep", "k");
  MakeDirChain(ctx, P("a\\b\\c\\"));
  EXPECT_TRUE(IsDir("A/b/c"));
  EXPECT_EQ(Names(), (std::set<std::string>{"A"}));
  EXPECT_EQ(Read("A/keep"), "k");
  // An existing chain: nothing created, nothing changed.
  MakeDirChain(ctx, P("A/b/c"));
  EXPECT_EQ(Names("A"), (std::set<std::string>{"b", "keep"}));
  EXPECT_EQ(Names("A/b/c"), std::set<std::string>{});
  // A relative path goes under the current directory; a drive stands for the root.
  MakeDirChain(ctx, "rel\\one");
  EXPECT_TRUE(IsDir("rel/one"));
  MakeDirChain(ctx, "C:" + P("drive\\x"));
  EXPECT_TRUE(IsDir("drive/x"));
  // A file in the way stops the walk quietly.
  MakeDirChain(ctx, P("A/keep/sub/deeper"));
  EXPECT_FALSE(Exists("A/keep/sub"));
}

TEST_F(FileOps, EnsureDirCreatesOneLevelInTheCaseWritten) {
  EnsureDir(ctx, P("outzip\\"));
  EXPECT_EQ(Names(), std::set<std::string>{"outzip"});
  EnsureDir(ctx, P("OUTZIP"));  // found whatever its case: no twin
  EXPECT_EQ(Names(), std::set<std::string>{"outzip"});
  EnsureDir(ctx, P("x/y"));  // only the last level, never a chain
  EXPECT_FALSE(Exists("x"));
}

TEST_F(FileOps, DeleteIfExistsRemovesTheFileInAnyCase) {
  Write("USERS.$$$", "a");
  Mkdir("lounge.dat");
  DeleteIfExists(ctx, "Users.$$$");
  EXPECT_FALSE(FileExists(ctx, "users.$$$"));
  DeleteIfExists(ctx, "lounge.dat");  // a directory is not a file
  DeleteIfExists(ctx, "missing.dat");
  EXPECT_EQ(Names(), std::set<std::string>{"lounge.dat"});
}

TEST_F(FileOps, DeleteTreeRemovesEverythingBeneathAndItself) {
  Mkdir("work/sub/deeper");
  Write("work/a.zip", "a");
  Write("work/.hidden", "h");
  Write("work/sub/b", "b");
  Write("work/sub/deeper/c", "c");
  Mkdir("outside");
  std::filesystem::create_directory_symlink(P("outside"), P("work/sub/link"));
  Write("outside/kept", "k");
  DeleteTree(ctx, "WORK\\");
  EXPECT_EQ(Names(), std::set<std::string>{"outside"});
  EXPECT_EQ(Read("outside/kept"), "k");  // a link is removed, not followed
  // Nothing to do for a missing directory, an empty name or the root.
  DeleteTree(ctx, "missing");
  DeleteTree(ctx, "");
  DeleteTree(ctx, "C:\\");
  EXPECT_EQ(Names(), std::set<std::string>{"outside"});
}

TEST_F(FileOps, DeleteTreeThatCannotRemoveEndsTheProgram) {
  Mkdir("work/locked");
  Write("work/locked/f", "");
  std::filesystem::permissions(
      P("work/locked"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // What the kernel answers an unprivileged user, root included.
  FaultFileSystem fs;
  ScopedFileSystem use(fs);
  fs.FailAll(FileSystem::Call::kUnlink, EACCES);
  std::string report;
  EXPECT_EQ(ExitCode([&] { DeleteTree(ctx, "work"); }, &report), EACCES);
  EXPECT_TRUE(Exists("work/locked/f"));
  EXPECT_NE(report.find("work/locked/f"), std::string::npos) << report;
  std::filesystem::permissions(P("work/locked"), std::filesystem::perms::owner_all);
}

// CopyFile's codes: 0 copied, 2 the source cannot be opened, 3 the
// destination cannot be created, 4 fewer bytes written than read.
TEST_F(FileOps, CopyFileCodes) {
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  Write("SITE.DAT", big);
  Write("empty", "");
  Write("dest", "untouched");
  Mkdir("adir");

  EXPECT_EQ(CopyFile(ctx, "site.dat", "copy.dat"), 0);
  EXPECT_EQ(Read("copy.dat"), big);
  EXPECT_EQ(CopyFile(ctx, "empty", "copy.dat"), 0);
  EXPECT_TRUE(Exists("copy.dat"));
  EXPECT_EQ(Read("copy.dat"), "");

  EXPECT_EQ(CopyFile(ctx, "missing", "dest"), 2);
  EXPECT_EQ(CopyFile(ctx, "adir", "dest"), 2);
  EXPECT_EQ(Read("dest"), "untouched");
  EXPECT_EQ(CopyFile(ctx, "site.dat", "adir"), 3);
  EXPECT_EQ(CopyFile(ctx, "site.dat", "nodir\\x"), 3);

  // Onto itself: the file keeps its contents.
  EXPECT_EQ(CopyFile(ctx, "site.dat", "SITE.DAT"), 0);
  EXPECT_EQ(Read("SITE.DAT"), big);
}

TEST_F(FileOps, CopyFileReplacesACaseTwin) {
  Mkdir("in");
  Write("in/SITE.DAT", "new");
  Write("SITE.DAT", "old");
  EXPECT_EQ(CopyFile(ctx, "in\\site.dat", "site.dat"), 0);
  EXPECT_EQ(Names(), (std::set<std::string>{"in", "site.dat"}));
  EXPECT_EQ(Read("site.dat"), "new");
}

TEST_F(FileOps, CopyFileOnAFullDiskGivesShort) {
  Write("src", std::string(5000, 'x'));
  for (bool in_kernel : {true, false}) {
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    if (in_kernel) {
      fs.FailAll(FileSystem::Call::kWrite, ENOSPC);
    } else {
      fs.FailNth(FileSystem::Call::kWrite, 1, EXDEV);
      fs.FailNth(FileSystem::Call::kWrite, 2, ENOSPC);
    }
    EXPECT_EQ(CopyFile(ctx, "src", "dest"), 4) << in_kernel;
    std::remove(P("dest").c_str());
  }
}

TEST_F(FileOps, FileSizeOf) {
  Write("USERS.DAT", std::string(1234567, 'u'));
  Write(".hidden", "abc");
  Mkdir("dir");
  auto s = FileSizeOf(ctx, "users.dat");
  EXPECT_EQ(s.size, 1234567u);
  EXPECT_EQ(s.text, "1,234,567");
  for (const char* name : {"missing", ".hidden", "dir"}) {
    auto z = FileSizeOf(ctx, name);
    EXPECT_EQ(z.size, 0u) << name;
    EXPECT_EQ(z.text, "0") << name;
  }
}

TEST_F(FileOps, FindOnPath) {
  Mkdir("bin");
  Mkdir("BIN2");
  Write("dremmick", "#!/bin/sh\n");
  Write("bin/pkzip", "");
  Write("BIN2/PKUNZIP", "");
  Write("bin/viewer.exe", "");
  Write("bin/notrun", "");
  Mkdir("bin/adir.exe");
  for (const char* f : {"dremmick", "bin/pkzip", "BIN2/PKUNZIP", "bin/viewer.exe"}) {
    chmod(P(f).c_str(), 0755);
  }
  chmod(P("bin/adir.exe").c_str(), 0755);
  ctx.env.Set("PATH", P("nothing") + ":" + P("bin") + ";" + P("bin2"));

  struct Case {
    const char* name;
    std::string found;
  } cases[] = {
      {"dremmick.exe", P("dremmick")},      // the current directory, DOS extension dropped
      {"DREMMICK", P("dremmick")},          // any letter case
      {"PKZIP.EXE", P("bin/pkzip")},        // on PATH
      {"pkunzip.com", P("BIN2/PKUNZIP")},   // later PATH element, ';' separated
      {"viewer.exe", P("bin/viewer.exe")},  // the name as written first
      {"notrun", ""},                       // no run bit
      {"adir.exe", ""},                     // a directory is no program
      {"bin\\pkzip.exe", P("bin/pkzip")},   // a directory part is looked at as written...
      {"nothing\\pkzip.exe", ""},           // ...and never searched on PATH
      {"missing.exe", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FindOnPath(ctx, c.name), c.found) << c.name;
  ctx.env.Unset("PATH");
  EXPECT_EQ(FindOnPath(ctx, "pkzip.exe"), "");
}

TEST_F(FileOps, ReadDataPathTakesTheFirstLineUnchanged) {
  struct Case {
    const char* contents;
    const char* line;
  } cases[] = {
      {"C:\\ZEP\\DATA\r\nsecond line\r\n", "C:\\ZEP\\DATA"},
      {"/srv/zep/data/\nmore", "/srv/zep/data/"},
      {"\r\nsecond", ""},
      {"no line end", "no line end"},
      {"dos\x1a junk", "dos"},
      {"", ""},
  };
  for (const auto& c : cases) {
    Write("DPATH.DAT", c.contents);
    con.Write("left over");
    EXPECT_EQ(ReadDataPath(ctx), c.line) << c.contents;
    EXPECT_EQ(con.RowText(1), "");  // the screen is cleared
  }
  Write("DPATH.DAT", std::string(300, 'x') + "\r\n");
  EXPECT_EQ(ReadDataPath(ctx), std::string(255, 'x'));
}

TEST_F(FileOps, ReadDataPathMissingEndsTheProgramWithENOENT) {
  Mkdir("dpath.dat");  // a directory is not the path file
  int code = RunTool(ctx, [](Context& c) {
    ReadDataPath(c);
    return 99;
  });
  EXPECT_EQ(code, 2);
  EXPECT_EQ(con.Transcript(),
            std::vector<std::string>{"ERROR I CAN'T LOCATE THE PATH TO THE DATA FILES."});
  EXPECT_TRUE(con.Reports().empty());
}

TEST_F(FileOps, ReadDataPathUnreadableEndsTheProgramWithENOENT) {
  Write("dpath.dat", "/data\r\n");
  chmod(P("dpath.dat").c_str(), 0);
  FaultFileSystem fs;  // the kernel's answer to an unprivileged user, root included
  ScopedFileSystem use(fs);
  fs.FailAll(FileSystem::Call::kOpen, EACCES);
  EXPECT_EQ(ExitCode([&] { ReadDataPath(ctx); }), 2);
  const std::string shown = "ERROR I CAN'T LOCATE THE PATH TO THE DATA FILES.";
  EXPECT_EQ(con.RowText(1), shown);
  // WriteColor with a trailing blank: the cursor stays behind it on row 1.
  EXPECT_EQ(con.CursorCol(), static_cast<int>(shown.size()) + 2);
  EXPECT_EQ(con.CursorRow(), 1);
}

TEST_F(FileOps, AskCreateDir) {
  struct Case {
    std::string path;
    const char* key;
    const char* shown;
    bool created;
  } cases[] = {
      {"fd\\netmail", "\r", "Yes", true},
      {"fd/inbound\\", "y", "Yes", true},
      {"Fd\\in2", "\n", "Yes", true},
      {"fd\\nope\\", "n", "No", false},
  };
  for (const auto& c : cases) {
    TestConsole tc;
    Context cx{.con = tc, .clock = clock, .cwd = ctx.cwd};
    tc.Type("x");  // not an answer: ignored
    tc.Type(c.key);
    AskCreateDir(cx, c.path);
    std::string dir = c.path;
    if (dir.back() != '\\') dir += '\\';
    std::string upper;
    for (char ch : dir) upper += (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch;
    EXPECT_EQ(tc.RowText(1), upper + " doesn't exist, create it [Y/n]: " + c.shown) << c.path;
    EXPECT_EQ(tc.KeysLeft(), 0u);
    EXPECT_EQ(AttrForeground(tc.At(1, 1).attr), 14);
    EXPECT_EQ(tc.CursorRow(), 2);
    EXPECT_EQ(AttrForeground(tc.Attr()), 2);
    std::string rel = dir.substr(3, dir.size() - 4);
    EXPECT_EQ(IsDir("fd/" + rel), c.created) << rel;
  }
  // A path ending in a backslash gets no second one; the directory is made
  // in the case typed.
  EXPECT_EQ(Names("fd"), (std::set<std::string>{"in2", "inbound", "netmail"}));
}

}  // namespace
}  // namespace zep
