// The exit codes of the inbound run modes: what came and could not be
// taken in ends IN and LIN with 71; a board with nothing to take in ends
// with 0 and its one line.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "files/fault_file_system.h"
#include "files/file_system.h"
#include "host/context.h"
#include "host/exit.h"
#include "ibbs/ibbs_test_util.h"
#include "ibbs/inbound.h"
#include "ibbs/zepibbs.h"

namespace zep {
namespace {

class InboundExit : public IbbsBoard {
 protected:
  // An archive of the built packer holding these files, at rel.
  void Pack(const std::string& rel, const std::map<std::string, std::string>& files) {
    std::filesystem::remove_all(P("pack"));
    Mkdir("pack");
    for (const auto& [name, data] : files) Write("pack/" + name, data);
    ASSERT_EQ(std::system(("cd '" + P("pack") + "' && '" + BuiltBinDir() + "/pkzip' '" + P(rel) +
                           "' '*.*' >/dev/null")
                              .c_str()),
              0);
    std::filesystem::remove_all(P("pack"));
  }
  int Run(const std::string& mode, TestConsole& console) {
    Context run = Other(console);
    run.args = {mode};
    return RunTool(run, Zepibbs);
  }
};

TEST_F(InboundExit, NothingToTakeInEndsWithZero) {
  for (const char* mode : {"IN", "LIN"}) {
    TestConsole c;
    EXPECT_EQ(Run(mode, c), 0) << mode;
    EXPECT_NE(Flat(c.AllText()).find(Flat("NO FILES FOUND IN DIR")), std::string::npos) << c.AllText();
  }
}

// The mailer's archive cannot be copied into inzip (a full disk, the file
// size limit): IN ends with 71 and the message stays; once there is room
// the next IN takes it and ends with 0.
TEST_F(InboundExit, AnArchiveNotTakenInEndsInWith71) {
  Sites({"66:100/0", "66:100/1"});
  for (const int error : {ENOSPC, EFBIG}) {
    SCOPED_TRACE(error);
    Pack("in/661000.ZIP", {{"users0.dat", "U0"}});
    GameMessage("2.msg", "66:100/0", "661000.ZIP");
    {
      FaultFileSystem fs;
      ScopedFileSystem use(fs);
      fs.FailAll(FileSystem::Call::kWrite, error);
      TestConsole c;
      EXPECT_EQ(Run("IN", c), 71) << c.AllText();
    }
    EXPECT_TRUE(Exists("net/2.msg"));
    TestConsole again;
    EXPECT_EQ(Run("IN", again), 0) << again.AllText();
    EXPECT_FALSE(Exists("net/2.msg"));
    EXPECT_EQ(Read("data/users0.dat"), "U0");
    std::filesystem::remove(P("data/users0.dat"));
  }
}

// An archive the unpacker fails on, and a file the import cannot put in
// place: LIN ends with 71 and both stay for the next run.
TEST_F(InboundExit, WhatCannotBeUnpackedOrImportedEndsLinWith71) {
  Sites({"66:100/0", "66:100/1"});
  Write("inzip/broken.zip", "no zip archive");
  TestConsole c;
  EXPECT_EQ(Run("LIN", c), 71) << c.AllText();
  EXPECT_TRUE(Exists("inzip/broken.zip"));
  std::filesystem::remove(P("inzip/broken.zip"));

  Mkdir("infiles/.from-66-100-0");
  Write("infiles/.from-66-100-0/users0.dat", "U0");
  // A full disk: the record of what is taken cannot be written, so the run
  // ends on that error before a file goes into place.
  {
    FaultFileSystem fs;
    ScopedFileSystem use(fs);
    fs.FailAll(FileSystem::Call::kWrite, ENOSPC);
    TestConsole full;
    EXPECT_EQ(Run("LIN", full), ENOSPC) << full.AllText();
  }
  EXPECT_EQ(Read("infiles/.from-66-100-0/users0.dat"), "U0");
  EXPECT_FALSE(Exists("data/users0.dat"));

  // A file that cannot go into place (a directory holds its name) stays.
  Mkdir("data/users0.dat");
  TestConsole blocked;
  EXPECT_EQ(Run("LIN", blocked), 71) << blocked.AllText();
  EXPECT_EQ(Read("infiles/.from-66-100-0/users0.dat"), "U0");
  std::filesystem::remove(P("data/users0.dat"));
  TestConsole room;
  EXPECT_EQ(Run("LIN", room), 0) << room.AllText();
  EXPECT_EQ(Read("data/users0.dat"), "U0");
}

}  // namespace
}  // namespace zep
