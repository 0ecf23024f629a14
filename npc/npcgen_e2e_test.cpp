// npcgen as built, with the shipped lists, in a real terminal. No pause per
// gangster (the line that shows it keeps the count current): seconds.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "records/gangster_record.h"
#include "support/run_piped.h"
#include "support/tmux_session.h"

namespace zep {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(NpcgenEndToEnd, FillsTheGhettoFromTheShippedLists) {
  e2e::TempDir game;
  for (const char* list : {"names.txt", "weapons.txt", "phrases.txt"}) {
    game.Write(list, ReadFile(std::string(ZEP_NPC_DATA_DIR) + "/" + list));
  }
  game.Write("data/ghetto.dat", std::string(3 * GangsterRecord::kSize, '\x01'));

  e2e::TmuxOptions options;
  options.cwd = game.Path();
  e2e::TmuxSession run({e2e::BinaryPath("npcgen")}, options);
  ASSERT_TRUE(run.Started()) << run.Error();
  ASSERT_TRUE(run.WaitForExit(std::chrono::seconds(20))) << run.Text();
  EXPECT_EQ(run.ExitStatus(), 0);
  // The last screen stays in the terminal after the end.
  EXPECT_NE(run.Text().find("Done, use the \"player editor\" in ZEPCFG.EXE to edit your NPC's."),
            std::string::npos)
      << run.Text();

  const std::string bytes = game.Read("data/ghetto.dat");
  ASSERT_EQ(bytes.size(), 137 * GangsterRecord::kSize);
  const std::string names = ReadFile(std::string(ZEP_NPC_DATA_DIR) + "/names.txt");
  std::istringstream name_lines(names);
  for (size_t k = 0; k < 137; ++k) {
    GangsterRecord r;
    std::memcpy(r.data(), bytes.data() + k * GangsterRecord::kSize, GangsterRecord::kSize);
    std::string name;
    std::getline(name_lines, name);
    name.pop_back();  // CR
    EXPECT_EQ(r.Name(), name) << k;
    EXPECT_EQ(r.NpcTag(), "NPC");
    EXPECT_TRUE(r.Sex() == "MALE" || r.Sex() == "FEMALE") << r.Sex();
    EXPECT_TRUE(r.Gold() >= 30000 && r.Gold() <= 49999) << r.Gold();
    EXPECT_FALSE(r.Weapon().empty());
    EXPECT_FALSE(r.Phrase().empty());
  }
}

// A board without lists of its own takes the ones installed with the
// package (ZEP_SHARE_DIR stands for the installed directory here).
TEST(NpcgenEndToEnd, TakesTheInstalledListsWhenTheGameDirectoryHasNone) {
  e2e::TempDir game;
  game.Mkdir("data");
  e2e::RunOptions options;
  options.cwd = game.Path();
  options.env = {std::string("ZEP_SHARE_DIR=") + ZEP_NPC_DATA_DIR};
  auto run = e2e::RunPiped({e2e::BinaryPath("npcgen")}, options);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  const std::string bytes = game.Read("data/ghetto.dat");
  ASSERT_EQ(bytes.size(), 137 * GangsterRecord::kSize);
  GangsterRecord first;
  std::memcpy(first.data(), bytes.data(), GangsterRecord::kSize);
  std::istringstream names(ReadFile(std::string(ZEP_NPC_DATA_DIR) + "/names.txt"));
  std::string name;
  std::getline(names, name);
  name.pop_back();  // CR
  EXPECT_EQ(first.Name(), name);

  // Without them the message names both places.
  options.env = {"ZEP_SHARE_DIR=" + game.File("nothing here")};
  run = e2e::RunPiped({e2e::BinaryPath("npcgen")}, options);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_NE(run.out.find(game.File("names.txt") + "\n" + game.File("nothing here/names.txt") + "\n"),
            std::string::npos)
      << run.out;
}

}  // namespace
}  // namespace zep
