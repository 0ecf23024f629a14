#include <gtest/gtest.h>

#include "player_tools.h"
#include "tools_test_util.h"

namespace zep {
namespace {

using PlyrupgTest = GameDir;

// The 176 bytes a converted record gets after its legacy bytes.
std::string AddedBytes() {
  std::string a(PlayerRecord::kSize - PlayerRecord::kLegacySize, '\0');
  for (size_t off : {3351, 3352, 3353}) a[off - 3198] = '\xFF';
  a[3373 - 3198] = 1;
  return a;
}

TEST_F(PlyrupgTest, ConvertsLiveLegacyRecords) {
  const size_t L = PlayerRecord::kLegacySize;
  std::string r0 = Record(0, 1, 1, 0, L), r1 = Record(1, 0, 2, 0, L), r2 = Record(2, 2, 3, 0, L),
              r3 = Record(3, 1, 4, 0, L);
  std::string old = r0 + r1 + r2 + r3 + std::string(3000, 'p');  // partial trailing record
  Write("data/users.dat", old);
  Write("data/lounge.dat", "chat");

  EXPECT_EQ(RunTool(ctx, Plyrupg), 0);

  EXPECT_EQ(Read("data/users.dat"), r0 + AddedBytes() + r3 + AddedBytes());
  EXPECT_EQ(Read("data/users.old"), old);
  EXPECT_FALSE(Exists("user.dat"));
  EXPECT_FALSE(Exists("data/lounge.dat"));
  EXPECT_EQ(con.RowText(1).substr(0, 31), "Upgrading Your Users Datafile..");
  EXPECT_EQ(con.RowText(2), Pad("Opening up Users.dat", 37) + Pad("Packing and updating file... ", 35) + "100%");
  EXPECT_EQ(con.RowText(3), std::string(72, ' ') + "Done!");
  EXPECT_EQ(At38(6), "Life should be this easy ;-)");
  EXPECT_EQ(At38(9), "Old Users.Dat Filesize [15,792]");
  EXPECT_EQ(At38(10), "New Users.Dat Filesize [6,748]");
  EXPECT_EQ(At38(11), "[2] profile(s) upgraded.");
}

TEST_F(PlyrupgTest, EmptyAndMissingFiles) {
  EXPECT_EQ(RunTool(ctx, Plyrupg), 0);
  EXPECT_EQ(con.AllText(), "");
  EXPECT_EQ(Names("data"), std::set<std::string>{});

  Write("data/users.dat", "");
  EXPECT_EQ(RunTool(ctx, Plyrupg), 0);
  EXPECT_EQ(Read("data/users.dat"), "");
  EXPECT_EQ(At38(11), "[0] profile(s) upgraded.");
}

}  // namespace
}  // namespace zep
